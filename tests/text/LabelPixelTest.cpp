// Glyph-cache labels against the engine's text label in the capture: Latin
// and Chinese text, glyphs from every channel, the atlas running out, and the
// strings the atlas cannot hold.
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "TextTestSupport.h"
#include "anim/LabelEffects.h"
#include "eng/NodeAction.h"
#include "eng/Sprite.h"
#include "diag/Log.h"
#include "eng/FontLibrary.h"
#include "eng/TextLabel.h"
#include "eng/Utf8.h"
#include "text/CCLabelFTC.h"

namespace texttest {
namespace {

// Draws CCLabelFTC and eng::TextLabel with the same text and compares their pixels, so the
// engine's own label serves as the reference picture. Strings whose glyphs fit the shared atlas
// are drawn as quads in weight 700; the others go to a fallback label in weight 400, and the
// references use the matching weight. Later tests check what surrounds the drawing: when font
// changes take effect, which changes move the quad revision that effects read, and how shadow and
// outline run as tagged actions. Labels of one face and size share an atlas, so glyphs cached by
// one label are there for the next.
class LabelPixelTest : public TextFrameTest {
protected:
    // Anchored at its lower left corner, so that (x, y) means the same point as for a CCLabelFTC.
    eng::TextLabel* Reference(const std::string& text, const std::string& font, float size, int weight, float x,
                              float y) {
        eng::TextLabel* label = eng::TextLabel::create(text, font, size, weight);
        label->setAnchorPoint(0, 0);
        label->setPosition(x, y);
        return label;
    }
    // The label at (x, y) and the reference at the same point, each drawn alone:
    // the largest channel difference over the label's content box.
    int CompareAlone(eng::Node* label, eng::Node* reference, float x, float y) {
        // Only the label is moved here; the caller must have placed the reference at (x, y)
        // already. The checks on size and lit area do not stop the function, so a difference is
        // returned even after one of them fails.
        label->setPosition(x, y);
        const std::vector<uint8_t> ours = Capture({label});
        const std::vector<uint8_t> theirs = Capture({reference});
        const eng::Size size = label->getContentSize();
        EXPECT_EQ(size.width, reference->getContentSize().width);
        EXPECT_EQ(size.height, reference->getContentSize().height);
        const Box box = SceneBox(x, y, size.width, size.height);
        // Nothing lit outside the content box.
        const Box lit = LitBox(ours, Box{0, 0, 960, 640});
        EXPECT_GE(lit.x0, box.x0);
        EXPECT_LE(lit.x1, box.x1);
        EXPECT_GE(lit.y0, box.y0);
        EXPECT_LE(lit.y1, box.y1);
        EXPECT_GT(lit.x1, lit.x0) << "nothing drawn";
        return Difference(Region(ours, box), Region(theirs, box));
    }
};

TEST_F(LabelPixelTest, AtlasLabelMatchesABoldTextLabel) {
    CCLabelFTC* label = CCLabelFTC::create("Hello, world", "DejaVuSans", 32);
    EXPECT_TRUE(label->isInAtlas());
    EXPECT_EQ(label->getAnchorPoint().x, 0);
    // A difference of 2 out of 255 is allowed for rounding on the two drawing paths.
    EXPECT_LE(CompareAlone(label, Reference("Hello, world", "DejaVuSans", 32, 700, 100, 100), 100, 100), 2);
}

TEST_F(LabelPixelTest, GlyphsOfEveryChannelDrawAndStayUnchanged) {
    std::vector<CCLabelFTC*> labels;
    std::vector<std::vector<Rgba>> firstLook;
    // The 95 printable ASCII characters at size 200 need more room than one channel has, which is
    // what brings all four into use.
    for (char c = 32; c < 127; ++c) {
        CCLabelFTC* label = CCLabelFTC::create(std::string(1, c), "DejaVuSans", 200);
        label->retain();
        ASSERT_TRUE(label->isInAtlas()) << c;
        labels.push_back(label);
    }
    CCFontCache* atlas = CCFontCacheManager::SharedFontCacheManager()->GetFontCache("DejaVuSans", 200);
    std::set<int> channels;
    for (char c = 32; c < 127; ++c) channels.insert(atlas->GetSingleFontInfo(static_cast<uint16_t>(c)).channel);
    EXPECT_EQ(channels, (std::set<int>{0, 1, 2, 3}));
    // Eight a frame: the labels over the references.
    for (size_t first = 0; first < labels.size(); first += 8) {
        float x = 0;
        std::vector<eng::Node*> row;
        std::vector<Box> boxes;
        for (size_t i = first; i < std::min(first + 8, labels.size()); ++i) {
            labels[i]->setPosition(x, 330);
            const std::string text = labels[i]->getString();
            boxes.push_back(SceneBox(x, 330, labels[i]->getContentSize().width, labels[i]->getContentSize().height));
            row.push_back(labels[i]);
            row.push_back(Reference(text, "DejaVuSans", 200, 700, x, 330 - 320));
            x += labels[i]->getContentSize().width;
        }
        eng::Node* parent = eng::Node::create();
        for (eng::Node* node : row) parent->addChild(node);
        const std::vector<uint8_t> frame = Capture({parent});
        for (size_t i = 0; i < boxes.size(); ++i) {
            Box lower = boxes[i];
            // Scene y runs upwards and capture rows downwards, so the reference 320 lower in the
            // scene is 320 rows further down in the frame.
            lower.y0 += 320, lower.y1 += 320;
            EXPECT_LE(Difference(Region(frame, boxes[i]), Region(frame, lower)), 2) << labels[first + i]->getString();
            // Appended in label order, so firstLook[n] belongs to labels[n] when it is used after
            // the loop.
            firstLook.push_back(Region(frame, boxes[i]));
        }
        // Frees the labels from this parent, so that one of them can be captured on its own later.
        parent->removeAllChildren();
    }
    // The first label again, after every channel was written over its pixels.
    labels[33]->setPosition(0, 330);
    // Index 33 is the letter A, 32 + 33 = 65. It now stands at x = 0 instead of its old column,
    // and the pixels must still match exactly.
    const std::vector<uint8_t> again = Capture({labels[33]});
    const eng::Size size = labels[33]->getContentSize();
    EXPECT_EQ(Difference(Region(again, SceneBox(0, 330, size.width, size.height)), firstLook[33]), 0);
    for (CCLabelFTC* label : labels) label->release();
}

TEST_F(LabelPixelTest, ChineseTextDrawsFromTheCjkFace) {
    const std::string text = "\xE4\xBD\xA0\xE5\xA5\xBD\xEF\xBC\x8C\xE4\xB8\x96\xE7\x95\x8C";  // 你好，世界
    CCLabelFTC* label = CCLabelFTC::create(text, "DejaVuSans", 24);
    ASSERT_TRUE(label->isInAtlas());
    EXPECT_LE(CompareAlone(label, Reference(text, "DejaVuSans", 24, 700, 100, 100), 100, 100), 2);
    // Each character, cut to its lit pixels, as the CJK face draws it.
    const std::vector<uint8_t> frame = Capture({label});
    // CompareAlone left the label at x = 100; from there x follows the pen from character to
    // character.
    float x = 100;
    for (char32_t code : eng::DecodeUtf8(text)) {
        std::string utf8;
        if (code < 0x800) {
            utf8 = {static_cast<char>(0xC0 | (code >> 6)), static_cast<char>(0x80 | (code & 0x3F))};
        } else {
            // Three-byte UTF-8. For U+4F60 the parts are 0xE0 | 4 = E4, 0x80 | 0x3D = BD and 0x80
            // | 0x20 = A0, the first three bytes of the text.
            utf8 = {static_cast<char>(0xE0 | (code >> 12)), static_cast<char>(0x80 | ((code >> 6) & 0x3F)),
                    static_cast<char>(0x80 | (code & 0x3F))};
        }
        eng::TextLabel* cjk = Reference(utf8, "wqy-microhei", 24, 700, 100, 300);
        // The step comes from a label in the face the text was created with, not from the CJK
        // reference, because that is how the whole string was laid out.
        const float w = eng::TextLabel::create(utf8, "DejaVuSans", 24, 700)->getContentSize().width;
        const std::vector<uint8_t> reference = Capture({cjk});
        const Box ours = LitBox(frame, SceneBox(x, 100, w, label->getContentSize().height));
        const Box theirs = LitBox(reference, SceneBox(100, 300, cjk->getContentSize().width, cjk->getContentSize().height));
        ASSERT_GT(ours.x1, ours.x0);
        EXPECT_LE(Difference(Region(frame, ours), Region(reference, theirs)), 2) << static_cast<int>(code);
        x += w;
    }
}

TEST_F(LabelPixelTest, UnknownFaceDrawsAsTheDefaultAndIsLoggedOnce) {
    rendertest::LogCapture log;
    // Three labels: two with the unknown face, to show that the warning comes once per face and
    // not once per label, and one with the face that the unknown one must fall back to.
    CCLabelFTC* unknown = CCLabelFTC::create("Abc\xE4\xBD\xA0", "NoSuchFace", 30);
    CCLabelFTC* again = CCLabelFTC::create("xyz", "NoSuchFace", 30);
    CCLabelFTC* cjk = CCLabelFTC::create("Abc\xE4\xBD\xA0", "wqy-microhei", 30);
    unknown->setPosition(100, 100);
    cjk->setPosition(100, 100);
    const auto a = Capture({unknown});
    const auto b = Capture({cjk});
    EXPECT_EQ(a, b);
    (void)again;
    EXPECT_EQ(log.Lines("Warning", "NoSuchFace").size(), 1u);
}

TEST_F(LabelPixelTest, StringsTheAtlasCannotHoldGoToTheFallbackLabel) {
    struct Case {
        std::string text;
        float size;
    };
    // W at 1100 is too large for an atlas of 1024 texels, the second text is a character above
    // U+FFFF while atlas codes have 16 bits, and the third has a line break. The invalid byte in
    // the last is replaced and stays in the atlas.
    const Case cases[] = {{"W", 1100}, {"\xF0\x9F\x98\x80", 40}, {"a\nb", 40}, {"x\xFFy", 40}};
    for (const Case& c : cases) {
        CCLabelFTC* label = CCLabelFTC::create(c.text, "DejaVuSans", c.size);
        const bool inAtlas = c.text == "x\xFFy";
        EXPECT_EQ(label->isInAtlas(), inAtlas) << c.text;
        if (!inAtlas) {
            ASSERT_NE(label->getFallbackLabel(), nullptr);
            EXPECT_EQ(label->GetGlyphQuadCount(), 0);
            EXPECT_EQ(label->GetGlyphTexture(), nullptr);
            // At size 1100 the text does not fit a frame 640 high, so only its state is checked
            // and not its pixels.
            if (c.size < 1000) {
                EXPECT_LE(CompareAlone(label, Reference(c.text, "DejaVuSans", c.size, 400, 50, 50), 50, 50), 2) << c.text;
            }
        } else {
            // Invalid UTF-8 shows as U+FFFD.
            EXPECT_LE(CompareAlone(label, Reference("x\xEF\xBF\xBDy", "DejaVuSans", c.size, 700, 50, 50), 50, 50), 2);
        }
    }
}

TEST_F(LabelPixelTest, TheAtlasRunningOutKeepsCachedStringsInTheAtlas) {
    CCLabelFTC* label = CCLabelFTC::create("", "wqy-microhei", 48);
    CCLabelFTC* early = CCLabelFTC::create("\xE4\xB8\x80", "wqy-microhei", 48);  // 一
    early->setPosition(10, 10);
    const std::vector<uint8_t> before = Capture({early});
    // Starts one after U+4E00, which the early label has already put into the atlas.
    char32_t next = 0x4E01;
    auto tenNew = [&next]() {
        std::u16string codes;
        for (int i = 0; i < 10; ++i) codes.push_back(static_cast<char16_t>(next++));
        std::string utf8;
        for (char16_t code : codes) {
            utf8 += {static_cast<char>(0xE0 | (code >> 12)), static_cast<char>(0x80 | ((code >> 6) & 0x3F)),
                     static_cast<char>(0x80 | (code & 0x3F))};
        }
        return utf8;
    };
    std::string lastInAtlas;
    int strings = 0;
    for (;; ++strings) {
        // Keeps a broken atlas from looping forever. A thousand strings use 10000 codes and end
        // near U+7510, so each code still fits char16_t and takes three UTF-8 bytes.
        ASSERT_LT(strings, 1000) << "the atlas never ran out";
        const std::string text = tenNew();
        label->setString(text);
        if (!label->isInAtlas()) break;
        lastInAtlas = text;
    }
    EXPECT_GT(strings, 40);
    CCFontCache* atlas = CCFontCacheManager::SharedFontCacheManager()->GetFontCache("wqy-microhei", 48);
    // On leaving the loop, strings is the number that fitted, and the last code among them is
    // 0x4E01 + 10 * strings - 1. With 50 strings that is 0x4E01 + 499. It must lie in channel 3,
    // so the atlas was really full and not given up early.
    EXPECT_EQ(atlas->GetSingleFontInfo(0x4E01 + 10 * strings - 1).channel, 3);
    // A new character keeps going to the fallback label; cached ones render nothing.
    label->setString(tenNew());
    EXPECT_FALSE(label->isInAtlas());
    // Counted just before going back to a cached string: the label has to return to atlas quads
    // and drop its fallback without rendering a single glyph.
    const uint64_t renders = eng::FontLibrary::shared().renderCount();
    label->setString(lastInAtlas);
    EXPECT_TRUE(label->isInAtlas());
    EXPECT_EQ(label->getFallbackLabel(), nullptr);
    EXPECT_EQ(eng::FontLibrary::shared().renderCount(), renders);
    // The first glyph must have survived all later writes into the same texture.
    EXPECT_EQ(Capture({early}), before);
}

TEST_F(LabelPixelTest, FontChangesApplyFromTheNextVisit) {
    CCLabelFTC* label = CCLabelFTC::create("Size", "DejaVuSans", 24);
    const eng::Size small = label->getContentSize();
    label->setFontSize(48);
    // The setter only records the new size. The content size stays the old one until a visit, here
    // the Capture below, lays the text out again.
    EXPECT_EQ(label->getContentSize().width, small.width);
    Capture({label});
    EXPECT_EQ(label->getContentSize().width, eng::TextLabel::create("Size", "DejaVuSans", 48, 700)->getContentSize().width);
    label->setFontName("DejaVuSerif");
    Capture({label});
    EXPECT_EQ(label->getContentSize().width, eng::TextLabel::create("Size", "DejaVuSerif", 48, 700)->getContentSize().width);
    EXPECT_EQ(label->getFontName(), "DejaVuSerif");

    // In fallback mode the getters report the fallback label and the setters reach it.
    label->setString("two\nlines");
    ASSERT_NE(label->getFallbackLabel(), nullptr);
    // Unlike the atlas case above, these calls reach the fallback label at once, with no visit in
    // between.
    label->setFontSize(30);
    EXPECT_EQ(label->getFallbackLabel()->getFontSize(), 30);
    EXPECT_EQ(label->getFontSize(), 30);
    label->setHorizontalAlignment(2);
    EXPECT_EQ(label->getFallbackLabel()->getHorizontalAlignment(), 2);
    label->setFontFillColor({10, 20, 30});
    EXPECT_EQ(label->getFallbackLabel()->getColor(), (eng::Color3B{10, 20, 30}));
    Capture({label});
    EXPECT_EQ(label->getContentSize().height, label->getFallbackLabel()->getContentSize().height);
}

TEST_F(LabelPixelTest, EmptyAndRepeatedStrings) {
    CCLabelFTC* label = CCLabelFTC::create("", "DejaVuSans", 24);
    EXPECT_TRUE(label->isStringEmpty());
    EXPECT_EQ(label->getContentSize().width, 0);
    EXPECT_EQ(label->getContentSize().height, 0);
    label->setString("abc");
    EXPECT_FALSE(label->isStringEmpty());
    // Setting the same string again must be a no-op, so neither the revision nor the render count
    // may move.
    const uint32_t revision = label->GetQuadRevision();
    const uint64_t renders = eng::FontLibrary::shared().renderCount();
    label->setString("abc");
    EXPECT_EQ(label->GetQuadRevision(), revision);
    // Another label with the same three letters in another order finds every glyph in the shared
    // atlas.
    CCLabelFTC::create("cab", "DejaVuSans", 24);
    EXPECT_EQ(eng::FontLibrary::shared().renderCount(), renders);
}

TEST_F(LabelPixelTest, GlyphQuadsForEffects) {
    CCLabelFTC* label = CCLabelFTC::create("abc", "DejaVuSans", 24);
    IEffectLabelTarget* target = label;
    ASSERT_EQ(target->GetGlyphQuadCount(), 3);
    EXPECT_EQ(target->GetGlyphNode(), label);
    EXPECT_FALSE(target->IsIgnoreAnchorPointForPosition());
    CCFontCache* atlas = CCFontCacheManager::SharedFontCacheManager()->GetFontCache("DejaVuSans", 24);
    EXPECT_EQ(target->GetGlyphTexture(), atlas->getTexture());
    // Glyphs stand side by side from x = 0 on the baseline y = 0 of the quads, each as wide as its
    // atlas rectangle.
    float pen = 0;
    for (int i = 0; i < 3; ++i) {
        const eng::V3F_C4B_T2F_Quad& quad = target->GetGlyphQuads()[i];
        const CCFontCache::FontInfo info = atlas->GetSingleFontInfo(static_cast<uint16_t>('a' + i));
        EXPECT_EQ(quad.bl.x, pen);
        EXPECT_EQ(quad.bl.y, 0);
        EXPECT_EQ(quad.tr.x, pen + info.width);
        EXPECT_EQ(quad.tr.y, info.height);
        EXPECT_FLOAT_EQ(quad.tl.u, info.x / 1024.0f);
        // Atlas rows count from the top while v counts from the bottom, hence the flip: y = 64
        // gives v = 1 - 64 / 1024 = 0.9375.
        EXPECT_FLOAT_EQ(quad.tl.v, 1 - info.y / 1024.0f);
        EXPECT_FLOAT_EQ(quad.br.v, 1 - (info.y + info.height) / 1024.0f);
        // The vertex colour names the channel to sample: red for 1, green for 2, blue for 3.
        // Channel 0 leaves all three at 0 and is read from alpha.
        EXPECT_EQ(quad.tl.r, info.channel == 1 ? 255 : 0);
        EXPECT_EQ(quad.tl.g, info.channel == 2 ? 255 : 0);
        EXPECT_EQ(quad.tl.b, info.channel == 3 ? 255 : 0);
        pen += info.width;
    }
    // Whoever copies the quads can compare this number to learn that they changed. An equal string
    // must keep it, a different one must move it.
    uint32_t revision = target->GetQuadRevision();
    label->setString("abc");
    EXPECT_EQ(target->GetQuadRevision(), revision);
    label->setString("abd");
    EXPECT_NE(target->GetQuadRevision(), revision);
    revision = target->GetQuadRevision();
    label->setFontSize(30);
    // The size change reaches the quads only on a visit, so the revision is read after a capture;
    // alignment below moves it straight away.
    Capture({label});
    EXPECT_NE(target->GetQuadRevision(), revision);
    revision = target->GetQuadRevision();
    label->setHorizontalAlignment(0);
    EXPECT_NE(target->GetQuadRevision(), revision);
    label->setString("a\nb");
    // The line break sends the text to the fallback label, so there are no quads and the pointer
    // is null. Callers have to check the count first.
    EXPECT_EQ(target->GetGlyphQuadCount(), 0);
    EXPECT_EQ(target->GetGlyphQuads(), nullptr);
}

}  // namespace
}  // namespace texttest

namespace texttest {
namespace {

TEST_F(LabelPixelTest, ShadowAndOutlineRunAsTaggedActions) {
    CCLabelFTC* label = CCLabelFTC::create("Tags", "DejaVuSans", 24);
    struct Effect {
        int tag;
        std::function<void(float size, bool update)> enable;
        std::function<void()> disable;
    };
    // Both effects are driven through the same pair of functions, so the checks on restarting an
    // action are written once.
    const Effect effects[] = {
        {LabelEffects::kShadowActionTag, [&](float size, bool update) { label->enableShadow({0, 26, 93}, size, 0.5f, update); },
         [&] { label->disableShadow(); }},
        {LabelEffects::kStrokeActionTag, [&](float size, bool update) { label->enableStroke({0, 26, 93}, size, update); },
         [&] { label->disableStroke(); }},
    };
    for (const Effect& effect : effects) {
        EXPECT_EQ(label->getActionByTag(effect.tag), nullptr);
        effect.enable(1, true);
        eng::NodeAction* running = label->getActionByTag(effect.tag);
        ASSERT_NE(running, nullptr) << effect.tag;
        // Same size without update keeps the running action; the same call with update true
        // replaces it.
        effect.enable(1, false);
        EXPECT_EQ(label->getActionByTag(effect.tag), running);
        effect.enable(1, true);
        EXPECT_NE(label->getActionByTag(effect.tag), running);
        running = label->getActionByTag(effect.tag);
        // A changed size replaces the action even when no update is asked for.
        effect.enable(2, false);
        EXPECT_NE(label->getActionByTag(effect.tag), running);
        // The shadow is still on while the outline is tested, so the second round counts two
        // actions.
        EXPECT_EQ(label->getRunningActionCount(), effect.tag == LabelEffects::kShadowActionTag ? 1u : 2u);
    }
    for (const Effect& effect : effects) {
        effect.disable();
        EXPECT_EQ(label->getActionByTag(effect.tag), nullptr);
    }
    CCLabelFTC* empty = CCLabelFTC::create("", "DejaVuSans", 24);
    // With no text there is nothing to run an action on, but the setting is remembered and the
    // getter reports it.
    empty->enableShadow({0, 26, 93}, 1, 0.5f);
    empty->enableStroke({0, 26, 93}, 1);
    EXPECT_EQ(empty->getRunningActionCount(), 0u);
    EXPECT_TRUE(empty->isShadowEnabled());
}

TEST_F(LabelPixelTest, FallbackLabelDrawsTheOutlineAndShadowBlack) {
    eng::Texture2D* grey = rendertest::SolidTexture(4, 4, {128, 128, 128, 255});
    eng::Sprite* backdrop = eng::Sprite::createWithTexture(grey);
    backdrop->setAnchorPoint(0, 0);
    backdrop->setScale(960 / 4.0f, 640 / 4.0f);
    CCLabelFTC* label = CCLabelFTC::create("O\nO", "DejaVuSans", 60);
    // The line break in the text is what forces the fallback label this test is about.
    ASSERT_FALSE(label->isInAtlas());
    label->setPosition(100, 100);
    // Smallest red value inside the label's box. The grey backdrop gives 128 and the plain text is
    // no darker, so a lower result comes from an effect.
    auto darkest = [&](const std::vector<uint8_t>& frame) {
        int low = 255;
        for (const Rgba& p : Region(frame, SceneBox(100, 100, label->getContentSize().width, label->getContentSize().height)))
            low = std::min(low, p.r);
        return low;
    };
    EXPECT_GE(darkest(Capture({backdrop, label})), 120);
    label->enableStroke({0, 26, 93}, 1);
    EXPECT_TRUE(label->getFallbackLabel()->isStrokeEnabled());
    EXPECT_LT(darkest(Capture({backdrop, label})), 60);
    // The outline has to go first, or its dark pixels would satisfy the shadow check below.
    label->disableStroke();
    EXPECT_FALSE(label->getFallbackLabel()->isStrokeEnabled());
    label->enableShadow({0, 26, 93}, 1, 0.5f);
    EXPECT_TRUE(label->getFallbackLabel()->isShadowEnabled());
    // The shadow program samples a fifth of a texel away: a faint edge.
    EXPECT_LT(darkest(Capture({backdrop, label})), 110);
}

}  // namespace
}  // namespace texttest
