// The glyph atlas on the headless GL context: packing across the four
// channels, glyph placement, and writes that touch only their own channel.
#include <gtest/gtest.h>

#include "TextTestSupport.h"
#include "eng/Sprite.h"
#include "text/CCLabelFTC.h"

namespace texttest {
namespace {

// Feeds plain sprites of known size and alpha into CCFontCache and checks where each one lands and
// which texel component it changes. FillToTexture only reserves a rectangle and places the sprite;
// the tests call RefreshTexture before they read the texels back. The last test goes through
// CCLabelFTC instead, to show that labels find their atlas by face and whole-number size.
class AtlasTest : public TextFrameTest {
protected:
    eng::Sprite* Glyph(int w, int h, int alpha) {
        eng::Texture2D* texture = rendertest::SolidTexture(w, h, {255, 255, 255, alpha});
        return eng::Sprite::createWithTexture(texture);
    }
};

TEST_F(AtlasTest, GlyphsFillChannelZeroThenChannelOneAndWriteOnlyTheirChannel) {
    CCFontCache* atlas = CCFontCacheManager::SharedFontCacheManager()->GetFontCache("Test", 10);
    ASSERT_NE(atlas, nullptr);
    CCFontCache::FontInfo info;
    // Glyphs fill a row from left to right: 30 + 20 + 974 = 1024 closes the first one.
    ASSERT_TRUE(atlas->FillToTexture(1, Glyph(30, 64, 200), &info));
    EXPECT_EQ(std::vector<int>({info.channel, info.x, info.y}), std::vector<int>({0, 0, 0}));
    ASSERT_TRUE(atlas->FillToTexture(2, Glyph(20, 64, 200), &info));
    EXPECT_EQ(std::vector<int>({info.channel, info.x, info.y}), std::vector<int>({0, 30, 0}));
    // The rest of channel 0: fifteen more rows of 1024 x 64 after the first row's remainder.
    ASSERT_TRUE(atlas->FillToTexture(3, Glyph(1024 - 50, 64, 200), &info));
    eng::Sprite* last = nullptr;
    for (uint16_t code = 10; code < 25; ++code) {
        last = Glyph(1024, 64, 200);
        ASSERT_TRUE(atlas->FillToTexture(code, last, &info));
        EXPECT_EQ(info.channel, 0);
    }
    EXPECT_EQ(info.y, 960);
    // The sprite hangs from its top left corner in a space centred on the atlas with y upwards, so
    // rectangle (0, 960) becomes position (-512, 512 - 960 = -448).
    EXPECT_EQ(last->getAnchorPoint().x, 0);
    EXPECT_EQ(last->getAnchorPoint().y, 1);
    EXPECT_EQ(last->getPosition().x, -512);
    EXPECT_EQ(last->getPosition().y, 512 - 960);
    // Sixteen rows of 64 have used up all 1024 lines, so this glyph starts channel 1 at the
    // origin. Its alpha of 90 tells it from the 200 in channel 0.
    ASSERT_TRUE(atlas->FillToTexture(30, Glyph(1024, 64, 90), &info));
    EXPECT_EQ(std::vector<int>({info.channel, info.x, info.y}), std::vector<int>({1, 0, 0}));
    // One texel wider than the atlas. The failed call must leave no entry behind, and a lookup of
    // such a code answers -1.
    EXPECT_FALSE(atlas->FillToTexture(31, Glyph(1025, 4, 90), &info));
    EXPECT_FALSE(atlas->IsCache(31));
    EXPECT_EQ(atlas->GetSingleFontInfo(31).channel, -1);
    EXPECT_EQ(atlas->GetSingleFontInfo(31).id, -1);
    // A cached code answers its rectangle without taking the new sprite.
    ASSERT_TRUE(atlas->FillToTexture(1, Glyph(5, 5, 1), &info));
    EXPECT_EQ(std::vector<int>({info.channel, info.x, info.y, info.width}), std::vector<int>({0, 0, 0, 30}));
    atlas->RefreshTexture();

    const std::vector<uint8_t> texels = atlas->ReadBack();
    ASSERT_EQ(texels.size(), 1024u * 1024 * 4);
    auto texel = [&](int x, int y) { return rendertest::PixelAt(texels, 1024, x, y); };
    // Channel 0 lives in alpha and channel 1 in red, so both glyphs share a texel without
    // disturbing each other.
    EXPECT_EQ(texel(0, 0), (Rgba{90, 0, 0, 200}));      // channel 1 over channel 0's first glyph
    EXPECT_EQ(texel(1023, 63), (Rgba{90, 0, 0, 200}));
    EXPECT_EQ(texel(500, 64), (Rgba{0, 0, 0, 200}));    // channel 0 only
    EXPECT_EQ(texel(1023, 1023), (Rgba{0, 0, 0, 200}));
    // A second refresh without new glyphs writes nothing again.
    atlas->RefreshTexture();
    EXPECT_EQ(atlas->ReadBack(), texels);
}

TEST_F(AtlasTest, WriteProgramsByChannel) {
    const char* expected[] = {"ShaderChannelWriteAlpha1", "ShaderChannelWriteAlpha2", "ShaderChannelWriteAlpha3",
                              "ShaderChannelWriteAlpha4", "ShaderChannelWriteAlpha1", "ShaderChannelWriteAlpha1"};
    // Channels 4 and -1 are out of range and get the program of channel 0.
    const int channels[] = {0, 1, 2, 3, 4, -1};
    for (int i = 0; i < 6; ++i) EXPECT_STREQ(CCFontCache::GetAlphaShaderName(channels[i]), expected[i]);
}

TEST_F(AtlasTest, LabelsOfOneIntegerSizeShareTheAtlasAndDrawAlike) {
    for (bool smallFirst : {true, false}) {
        // The manager outlives a round, so it is purged for size() to count just this pair.
        CCFontCacheManager::PurgeFontCacheManager();
        CCLabelFTC* first = CCLabelFTC::create("Hello", "DejaVuSans", smallFirst ? 24 : 24.7f);
        // Size 24.7 is cut to 24 for the lookup. Both orders are tried, because the label created
        // first is the one that brings the atlas into being.
        CCLabelFTC* second = CCLabelFTC::create("Hello", "DejaVuSans", smallFirst ? 24.7f : 24);
        EXPECT_EQ(CCFontCacheManager::SharedFontCacheManager()->size(), 1u);
        EXPECT_EQ(first->GetGlyphTexture(), CCFontCacheManager::SharedFontCacheManager()->GetFontCache("DejaVuSans", 24)->getTexture());
        EXPECT_EQ(first->GetGlyphTexture(), second->GetGlyphTexture());
        first->setPosition(100, 100);
        second->setPosition(100, 300);
        const std::vector<uint8_t> frame = Capture({first, second});
        const eng::Size size = first->getContentSize();
        EXPECT_EQ(size.width, second->getContentSize().width);
        const auto a = Region(frame, SceneBox(100, 100, size.width, size.height));
        const auto b = Region(frame, SceneBox(100, 300, size.width, size.height));
        EXPECT_EQ(Difference(a, b), 0);
        // Guards the comparison above, which two blank regions would also pass.
        EXPECT_NE(LitBox(frame, SceneBox(100, 100, size.width, size.height)).x1, 0);
    }
}

}  // namespace
}  // namespace texttest
