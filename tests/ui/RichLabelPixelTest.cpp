// Rich labels drawn with real glyphs of the default face.
#include <gtest/gtest.h>

#include "eng/TextLabel.h"
#include "text/TextTestSupport.h"
#include "ui/CCControlRichLabel.h"

namespace {

using RichLabelPixelTest = texttest::TextFrameTest;
using texttest::Box;
using rendertest::Rgba;

TEST_F(RichLabelPixelTest, PiecesDrawTheirRunsInTheirColoursInsideTheirBoxes) {
    CCControlRichLabel* label = CCControlRichLabel::create(300, 100, "你好<font color='#FF0000'>世界</font>");
    label->setDefaultFontSize(24);
    // With the anchor at the lower left corner and the label at (100, 100), a piece's scene
    // position is its own position plus 100.
    label->setAnchorPoint(0, 0);
    label->setPosition(100, 100);
    const auto& subs = label->subControls();
    ASSERT_EQ(subs.size(), 2u);
    const std::vector<uint8_t> frame = Capture({label});

    Box all{};
    bool first = true;
    const char* texts[] = {"你好", "世界"};
    for (size_t i = 0; i < subs.size(); ++i) {
        const eng::Size size = subs[i].node->getContentSize();
        // A plain label with the same text, face and size gives the expected box, so the test
        // holds no glyph measurements of its own.
        eng::TextLabel* reference = eng::TextLabel::create(texts[i], "Helvetica", 24);
        EXPECT_EQ(size.width, reference->getContentSize().width);
        EXPECT_EQ(size.height, reference->getContentSize().height);
        const eng::Vec2 at = subs[i].node->getPosition();
        const Box box = SceneBox(100 + at.x, 100 + at.y, size.width, size.height);
        bool white = false, red = false;
        for (const Rgba& p : Region(frame, box)) {
            // Glyph edges blend with the background, so only pixels near full colour count. The
            // first run must show white and no red, the second red and no white.
            white = white || (p.r > 200 && p.g > 200 && p.b > 200);
            red = red || (p.r > 200 && p.g < 40 && p.b < 40);
        }
        EXPECT_EQ(white, i == 0) << i;
        EXPECT_EQ(red, i == 1) << i;
        // Grows into the union of the piece boxes. The first box replaces the empty start value,
        // which would otherwise pull the union to (0, 0).
        all = first ? box : Box{std::min(all.x0, box.x0), std::min(all.y0, box.y0), std::max(all.x1, box.x1),
                                std::max(all.y1, box.y1)};
        first = false;
    }
    // Nothing lit outside the pieces' boxes (they share one line).
    const Box lit = LitBox(frame, Box{0, 0, 960, 640});
    // Without this check a blank picture could pass the bounds below.
    EXPECT_GT(lit.x1, lit.x0);
    EXPECT_GE(lit.x0, all.x0);
    EXPECT_LE(lit.x1, all.x1);
    EXPECT_GE(lit.y0, all.y0);
    EXPECT_LE(lit.y1, all.y1);
}

}  // namespace
