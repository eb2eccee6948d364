/*
 * Checks how rich label markup becomes placed pieces: wrapping, alignment, run settings, images,
 * broken input, and the moment at which a layout runs. The fixture fixes the glyph metrics, so
 * expected positions can be worked out by hand. Setting a string only marks the label dirty. The
 * layout then runs in the next frame's update, or at once when a test asks for the pieces or the
 * size, which is why most tests never run a frame. Spacing and padding do not mark the label, so
 * tests set them before a string or an explicit refresh.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "eng/FontLibrary.h"
#include "eng/FrameDriver.h"
#include "eng/Node.h"
#include "eng/TextLabel.h"
#include "render/RenderTestSupport.h"
#include "sprite/CCSpriteUI.h"
#include "text/CCLabelFTC.h"
#include "ui/CCControlRichLabel.h"

namespace {

// Every character is the font size wide and high: layouts are exact.
class RichLabelTest : public rendertest::GLTest {
protected:
    RichLabelTest() : GLTest(960, 640) {}
    void SetUp() override {
        GLTest::SetUp();
        eng::FontLibrary::shared().setFixedMetrics(1);
        scene = eng::Scene::create();
        eng::FrameDriver::shared()->runWithScene(scene);
        eng::FrameDriver::shared()->mainLoop();
    }
    void TearDown() override {
        // The font library is shared, so fixed metrics left on would change the text of later
        // tests.
        eng::FontLibrary::shared().setFixedMetrics(0);
        GLTest::TearDown();
    }
    // 100 x 100, margin 0, line spacing 3, default size 20.
    CCControlRichLabel* make(const std::string& text) {
        CCControlRichLabel* label = CCControlRichLabel::create(100, 100, text);
        // The layout has not run yet, so this size already applies to the text given to create.
        label->setDefaultFontSize(20);
        // The scene keeps the label, and being in the running scene lets its scheduled update run.
        scene->addChild(label);
        return label;
    }
    struct Piece {
        int kind;
        float x, y;
        std::string shown;  // a text piece's own characters
    };
    // Asking for subControls lays out a dirty label first, so the list matches the latest string.
    // A piece that is no text label keeps an empty shown.
    static std::vector<Piece> pieces(CCControlRichLabel* label) {
        std::vector<Piece> out;
        for (const auto& info : label->subControls()) {
            std::string shown;
            if (auto* text = dynamic_cast<eng::TextLabel*>(info.node)) shown = text->getString();
            out.push_back({info.kind, info.node->getPosition().x, info.node->getPosition().y, shown});
        }
        return out;
    }
    eng::Scene* scene = nullptr;
};

TEST_F(RichLabelTest, LinesWrapAtTheContentWidth) {
    struct Case {
        std::string markup;
        int padding;
        std::vector<std::pair<std::string, eng::Vec2>> expected;
        eng::Size renderSize;
    };
    // Four characters of 20 make 80. A fifth would fill the 100 exactly and still moves to the
    // next line. y counts up from the bottom: the first line sits at 83, the next ones 20 lower,
    // and an empty line takes only 3, from 63 to 60. The render size adds 4 to the width and 1 to
    // the height, so three lines give 84 x 61. A padding of 5 shifts the pieces and grows the size
    // by 5 on both axes.
    const std::vector<Case> cases = {
        {"abcdefghij", 0, {{"abcd", {0, 83}}, {"efgh", {0, 63}}, {"ij", {0, 43}}}, {84, 61}},
        // Characters are counted, not bytes.
        {"你好世界再见", 0, {{"你好世界", {0, 83}}, {"再见", {0, 63}}}, {84, 41}},
        // Newlines in plain text never break lines.
        {"ab\ncd", 0, {{"abcd", {0, 83}}}, {84, 21}},
        // An empty line advances by the line spacing.
        {"a<br><br>b", 0, {{"a", {0, 83}}, {"b", {0, 60}}}, {24, 44}},
        {"abcdefghij", 5, {{"abcd", {5, 78}}, {"efgh", {5, 58}}, {"ij", {5, 38}}}, {89, 66}},
    };
    for (const Case& c : cases) {
        CCControlRichLabel* label = make(c.markup);
        label->setPadding(c.padding);
        // The string is set again after the padding, because the padding alone does not ask for a
        // layout.
        label->setString(c.markup);
        const auto got = pieces(label);
        // Must stop on a mismatch, because the loop reads both lists with one index.
        ASSERT_EQ(got.size(), c.expected.size()) << c.markup;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].kind, RT_TEXT);
            EXPECT_EQ(got[i].shown, c.expected[i].first) << c.markup;
            EXPECT_EQ(got[i].x, c.expected[i].second.x) << c.markup << " " << i;
            EXPECT_EQ(got[i].y, c.expected[i].second.y) << c.markup << " " << i;
        }
        EXPECT_EQ(label->getRenderSize().width, c.renderSize.width) << c.markup;
        EXPECT_EQ(label->getRenderSize().height, c.renderSize.height) << c.markup;
    }
}

TEST_F(RichLabelTest, HorizontalAlignmentShiftsTheLine) {
    struct Case {
        std::string value;
        int padding;
        float x;
    };
    // The run is 40 wide: centred it starts at (100 - 40) / 2 = 30, at the right at 100 - 40 = 60.
    // Padding moves the right edge in, to 55, but leaves the centre at 30. An unknown value such
    // as "middle" stays at the left.
    const std::vector<Case> cases = {
        {"center", 0, 30}, {"centre", 0, 30}, {"right", 0, 60}, {"middle", 0, 0},
        {"center", 5, 30}, {"right", 5, 55},
    };
    for (const Case& c : cases) {
        CCControlRichLabel* label = make("");
        label->setPadding(c.padding);
        label->setString("<hori_alignment value='" + c.value + "'>ab</hori_alignment>");
        const auto got = pieces(label);
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].x, c.x) << c.value << " padding " << c.padding;
    }
}

TEST_F(RichLabelTest, LineSpacingAboveThreeOpensAGap) {
    const std::vector<std::pair<int, float>> cases = {{3, 63}, {10, 61}, {6, 65}};
    for (const auto& [spacing, y] : cases) {
        CCControlRichLabel* label = make("abcdefgh");
        label->setLineSpacing(spacing);
        // The spacing setter does not mark the label dirty, so the refresh makes sure the new
        // value is used.
        label->refreshRichlabel();
        EXPECT_EQ(pieces(label).at(1).y, y) << spacing;
    }
}

TEST_F(RichLabelTest, PiecesAlignVerticallyOnTheirLine) {
    // The 40-high image sets the line height and sits at 63. The 20-high text has 20 to spare:
    // none of it below gives 63, half gives 73, all of it gives 83.
    const std::vector<std::pair<std::string, float>> cases = {
        {"center", 73}, {"bottom", 63}, {"top", 83}};
    for (const auto& [value, y] : cases) {
        CCControlRichLabel* label = make("<vert_alignment value='" + value +
                                         "'><img name='/res/ui/none.csprite' image='coin' width='40' "
                                         "height='40'/>ab</vert_alignment>");
        const auto got = pieces(label);
        ASSERT_EQ(got.size(), 2u);
        EXPECT_EQ(got[0].kind, RT_SPRITE);
        EXPECT_EQ(got[0].y, 63) << value;
        EXPECT_EQ(got[1].y, y) << value;
    }
}

TEST_F(RichLabelTest, WiderBuiltLabelIsTrimmedAndTheRestWraps) {
    // Characters of size 20 are now 40 wide, so two take 80 and a third would pass 100. At the
    // normal width all four fit on one line. The line height stays 20, which puts the second line
    // at 63.
    eng::FontLibrary::shared().setFixedMetrics(2);
    CCControlRichLabel* label = make("abcd");
    const auto got = pieces(label);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].shown, "ab");
    EXPECT_EQ(got[1].shown, "cd");
    EXPECT_EQ(got[1].y, 63);
}

TEST_F(RichLabelTest, RunSettingsReachThePieces) {
    CCControlRichLabel* label = make(
        "<font color='FF0000'>a</font><font color='#FF0000'>b</font><b>c</b>"
        "<font name='DejaVuSans'><font size='10'>d</font></font>"
        "<shadow color='#00FF00' size='2' opacity='0.5'><stroke color='#0000FF' size='3'>e</stroke></shadow>"
        "<br><font ftc='true'>f</font>");
    const auto& subs = label->subControls();
    // One piece for each letter a to f; the line break makes none, so the indexes below follow the
    // letters.
    ASSERT_EQ(subs.size(), 6u);
    // Gives null for a piece of another class, so it is meant for the indexes known to be text
    // labels.
    auto text = [&](size_t i) { return dynamic_cast<eng::TextLabel*>(subs[i].node); };
    // The first character of a colour is dropped: "FF0000" reads as 0F0000.
    EXPECT_EQ(text(0)->getColor(), (eng::Color3B{15, 0, 0}));
    EXPECT_EQ(text(1)->getColor(), (eng::Color3B{255, 0, 0}));
    EXPECT_EQ(text(0)->getWeight(), 400);
    EXPECT_EQ(text(2)->getWeight(), 700);
    // A font without a name sets the default face again.
    EXPECT_EQ(text(3)->getFontName(), "Helvetica");
    EXPECT_EQ(text(3)->getFontSize(), 10);
    EXPECT_TRUE(text(4)->isShadowEnabled());
    EXPECT_EQ(text(4)->getShadowColor(), (eng::Color3B{0, 255, 0}));
    EXPECT_EQ(text(4)->getShadowSize(), 2);
    EXPECT_EQ(text(4)->getShadowOpacity(), 0.5f);
    EXPECT_TRUE(text(4)->isStrokeEnabled());
    EXPECT_EQ(text(4)->getStrokeColor(), (eng::Color3B{0, 0, 255}));
    EXPECT_EQ(text(4)->getStrokeSize(), 3);
    // Shadow settings hold only inside their tag and do not leak into other runs.
    EXPECT_FALSE(text(0)->isShadowEnabled());
    EXPECT_NE(dynamic_cast<CCLabelFTC*>(subs[5].node), nullptr);
}

TEST_F(RichLabelTest, EngineWideOverridesReplaceTrueTypeSettingsOnly) {
    // Set before the layout runs, so it replaces the default 20 for the plain run. The ftc run
    // keeps its own 20.
    eng::FrameDriver::shared()->customFontSize = 30;
    CCControlRichLabel* label = make("a<font ftc='true'>b</font>");
    const auto& subs = label->subControls();
    ASSERT_EQ(subs.size(), 2u);
    EXPECT_EQ(subs[0].node->getContentSize().width, 30);
    EXPECT_EQ(subs[0].node->getContentSize().height, 30);
    EXPECT_EQ(dynamic_cast<CCLabelFTC*>(subs[1].node)->getFontSize(), 20);
    // The driver is shared and TearDown does not reset this value, so the test puts it back
    // itself.
    eng::FrameDriver::shared()->customFontSize = 0;
}

TEST_F(RichLabelTest, ImagesTakeTheirBoxes) {
    CCControlRichLabel* still = make("<img name='/res/ui/icons.csprite' image='coin' width='30' height='30'/>");
    const auto& s = still->subControls();
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].kind, RT_SPRITE);
    EXPECT_NE(dynamic_cast<CCSpriteUI*>(s[0].node), nullptr);
    EXPECT_EQ(s[0].node->getPosition().x, 0);
    // A 30-high image sits at 100 - 30 + 3 = 73, by the same rule that puts 20-high text at 83.
    EXPECT_EQ(s[0].node->getPosition().y, 73);
    EXPECT_EQ(still->getRenderSize().height, 31);

    CCControlRichLabel* anim = make("<animation name='/res/ui/icons.csprite' anim='spin' width='30.7' height='30'/>");
    const auto& a = anim->subControls();
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(a[0].kind, RT_ANIMSPRITE);
    EXPECT_EQ(a[0].node->getAnchorPoint().x, 0);
    EXPECT_EQ(a[0].node->getAnchorPoint().y, 0);
    // The fraction of 30.7 is cut off, not rounded up.
    EXPECT_EQ(a[0].node->getContentSize().width, 30);
    EXPECT_EQ(a[0].node->getContentSize().height, 30);
    // The animation is already running when the layout hands out the piece.
    EXPECT_EQ(a[0].node->getRunningActionCount(), 1u);

    // An image with content is placed again before every run inside it.
    CCControlRichLabel* content = make("<img name='x.csprite' image='c' width='10' height='10'>a<br>b</img>");
    std::vector<int> kinds;
    for (const auto& info : content->subControls()) kinds.push_back(info.kind);
    // The break splits the content into two runs, so the image appears twice, once before "a" and
    // once before "b".
    EXPECT_EQ(kinds, (std::vector<int>{RT_SPRITE, RT_TEXT, RT_SPRITE, RT_TEXT}));

    // A box wider than what is left of the line starts a new one.
    CCControlRichLabel* wraps = make("abc<img name='x.csprite' image='c' width='50' height='20'/>");
    // "abc" takes 60, and 60 + 50 = 110 passes the width of 100.
    EXPECT_EQ(pieces(wraps).at(1).x, 0);
    EXPECT_EQ(pieces(wraps).at(1).y, 63);
}

TEST_F(RichLabelTest, TruncatedCharactersStayInsideTheRun) {
    // A lead byte announcing three bytes with one left, and a stray continuation byte.
    CCControlRichLabel* label = make(std::string("ab\xE4") + "\x80\x80\x80" + "\xF0");
    // In the bytes, E4 and the next two 80s form one whole character, the third 80 stands alone,
    // and F0 announces four bytes with none after it. Reading on by the announced length would
    // pass the end of the string.
    const auto got = pieces(label);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].x, 0);
    // Outlandish boxes and sizes are held to what the layout can place.
    CCControlRichLabel* odd = make("<img name='x' image='y' width='1e30' height='-5'/><font size='nan'>z</font>"
                                   "<font size='1e30'>w</font>");
    // The width is cut to 65536 and the negative height raised to 0, yet the piece is still
    // placed.
    EXPECT_EQ(odd->subControls().at(0).size.width, 65536);
    EXPECT_EQ(odd->subControls().at(0).size.height, 0);
    // A character that fits nowhere ends the run's display.
    CCControlRichLabel* huge = make("<font size='200'>x</font>y");
    // A 200-wide character cannot fit a 100-wide line however often it wraps, so the layout must
    // give up on it instead of starting new lines forever.
    EXPECT_EQ(pieces(huge).size(), 1u);
}

TEST_F(RichLabelTest, LayoutRunsOncePerFrameInTheScheduledUpdate) {
    CCControlRichLabel* label = make("start");
    // Settles the first layout, so the counts below start from a clean label.
    eng::FrameDriver::shared()->mainLoop();
    const int before = label->getLayoutCount();
    // Ten changes in a row only mark the label. The next frame lays out once, and the last text
    // wins.
    for (int i = 0; i < 10; ++i) label->setString("text " + std::to_string(i));
    EXPECT_EQ(label->getLayoutCount(), before);
    eng::FrameDriver::shared()->mainLoop();
    EXPECT_EQ(label->getLayoutCount(), before + 1);
    EXPECT_EQ(label->getTextByIndex(0), "text 9");

    // Asking for the size lays out at once; the update then has nothing to do.
    label->setString("again");
    label->getRenderSize();
    EXPECT_EQ(label->getLayoutCount(), before + 2);
    eng::FrameDriver::shared()->mainLoop();
    EXPECT_EQ(label->getLayoutCount(), before + 2);

    label->setLineSpacing(9);
    label->setPadding(2);
    label->setDefaultFontSize(20);
    eng::FrameDriver::shared()->mainLoop();
    // Changed spacing and padding wait for the next string or refresh. The font size is the 20
    // that make already set, so this says nothing about a new size.
    EXPECT_EQ(label->getLayoutCount(), before + 2);
    EXPECT_FALSE(label->isDirty());
}

TEST_F(RichLabelTest, PicturesNeverCauseAnotherLayout) {
    CCControlRichLabel* label = make("<img name='/res/ui/icons.csprite' image='coin' width='30' height='30'/>"
                                     "<animation name='/res/ui/icons.csprite' anim='spin' width='30' height='30'/>");
    eng::FrameDriver::shared()->mainLoop();
    const int settled = label->getLayoutCount();
    // 120 frames let the animation run and give the pictures time to arrive; neither may mark the
    // label dirty.
    for (int frame = 0; frame < 120; ++frame) eng::FrameDriver::shared()->mainLoop();
    EXPECT_EQ(label->getLayoutCount(), settled);
}

TEST_F(RichLabelTest, LookupsByIndexAndText) {
    // Wraps into three pieces: "abcd", "ef" and "x". Lookups go by the text of the whole run, so
    // "abcdef" finds its first piece, and piece 1 answers "abcdef" although it shows only "ef".
    CCControlRichLabel* label = make("abcdef<b>x</b>");
    EXPECT_EQ(label->getSubControlByIndex(0), label->subControls()[0].node);
    EXPECT_EQ(label->getSubControlByIndex(3), nullptr);
    EXPECT_EQ(label->getSubControlByIndex(-1), nullptr);
    EXPECT_EQ(label->getSubControlByName("abcdef"), label->subControls()[0].node);
    EXPECT_EQ(label->getSubControlByName("x"), label->subControls()[2].node);
    EXPECT_EQ(label->getSubControlByName("nope"), nullptr);
    EXPECT_EQ(label->getTextByIndex(1), "abcdef");
    EXPECT_EQ(label->getTextByIndex(9), "");
    EXPECT_EQ(label->getChildrenCount(), 3u);
    label->setString("");
    // Counting the children does not lay out, unlike subControls, so the old pieces remain until
    // the refresh.
    EXPECT_EQ(label->getChildrenCount(), 3u);
    label->refreshRichlabel();
    EXPECT_EQ(label->getChildrenCount(), 0u);
}

TEST_F(RichLabelTest, CloneCopiesSettingsAndLaysOutItsOwnPieces) {
    CCControlRichLabel* label = make("abcdefghij");
    label->setPadding(5);
    label->setLineSpacing(10);
    label->setPosition(7, 8);
    label->refreshRichlabel();
    CCControlRichLabel* copy = label->clone();
    EXPECT_EQ(copy->getString(), "abcdefghij");
    EXPECT_EQ(copy->getDefaultFontSize(), 20);
    EXPECT_EQ(copy->getPadding(), 5);
    EXPECT_EQ(copy->getLineSpacing(), 10);
    EXPECT_EQ(copy->getPosition().x, 7);
    // The copy takes settings and text but no pieces. It starts dirty and builds its own when
    // subControls is first asked for.
    EXPECT_TRUE(copy->isDirty());
    ASSERT_EQ(copy->subControls().size(), 3u);
    EXPECT_NE(copy->subControls()[0].node, label->subControls()[0].node);
    EXPECT_EQ(copy->getRenderSize().height, label->getRenderSize().height);

    CCControlRichLabel* target = make("");
    // Given a target, clone fills that label and returns it instead of making a new one, and the
    // source's text replaces the target's.
    EXPECT_EQ(label->clone(target), target);
    EXPECT_EQ(target->getTextByIndex(0), "abcdefghij");
}

}  // namespace

