// The effects in the capture: outlines around plain, scaled and turned sprites,
// a new texture, grey sprites, trail ghosts under a scaled sprite, and labels
// (a test label with a few glyph quads, and glyph-cache labels end to end).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "EffectTestSupport.h"
#include "anim/CCActionBlackWhite.h"
#include "anim/CCActionStroke.h"
#include "anim/CCActionTrail.h"
#include "anim/IEffectLabelTarget.h"
#include "anim/LabelEffects.h"
#include "eng/Texture2D.h"
#include "render/ShaderRegistry.h"
#include "text/CCLabelFTC.h"

namespace efftest {
namespace {

// Also what the capture shows where nothing is drawn, so it marks the outside of an outline.
const Rgba kBlack{0, 0, 0, 255};
const Rgba kGreen{0, 255, 0, 255};
const Rgba kWhite{255, 255, 255, 255};

class EffectPixelTest : public EffectFrameTest {
protected:
    // Starts the stroke through the runner; its copies appear only after the next Frame, so
    // callers must step before they capture.
    CCActionStroke* GreenStroke(eng::Sprite* sprite, float width) {
        CCActionStroke* stroke = CCActionStroke::create(sprite);
        stroke->setStrokeColor(0, 255, 0, 0);
        stroke->setStrokeWidth(width);
        sprite->runAction(stroke);
        return stroke;
    }
    // The pixels d outside the middle of each edge of the box (capture columns
    // x0..x1-1, rows y0..y1-1): left, right, top, bottom.
    std::vector<Rgba> Outside(const std::vector<uint8_t>& frame, texttest::Box box, int d) {
        // Each box passed in is centred on this point, so it gives the middle of its edges, away
        // from the corners where fewer copies overlap.
        const int midX = 480, midY = 320;
        // x1 and y1 lie one past the box, hence the -1. For columns 464 to 495 and d = 4 the
        // samples are at 460 and 499.
        return {At(frame, box.x0 - d, midY), At(frame, box.x1 - 1 + d, midY), At(frame, midX, box.y0 - d),
                At(frame, midX, box.y1 - 1 + d)};
    }
};

TEST_F(EffectPixelTest, AStrokeOutlinesTheSpriteInItsColour) {
    GreenStroke(OnStage(), 3);
    Frame();
    const std::vector<uint8_t> frame = CaptureScene();
    // Two outside the right edge three copies of alpha 178 overlap.
    EXPECT_TRUE(Looks(At(frame, 489, 320), Rgba{0, 248, 0, 255})) << At(frame, 489, 320);
    EXPECT_TRUE(Looks(At(frame, 480, 320), kWhite));
    // The copies reach 3 past column 487, to 490, so 492 must be untouched.
    EXPECT_TRUE(Looks(At(frame, 492, 320), kBlack)) << At(frame, 492, 320);
}

TEST_F(EffectPixelTest, ScaledAndTurnedSpritesCarryTheirOutlineWithThem) {
    struct Case {
        float scale, rotation;
        texttest::Box box;
        int green, black;
    };
    // The outline is a child of the sprite and scales with it: at scale 2 a width of 3 covers 6
    // pixels, so 4 out is green and 12 out is black. The turned square fills the same box as
    // before, where 2 is inside the outline and 8 beyond it.
    const Case cases[] = {
        {2, 0, {464, 304, 496, 336}, 4, 12},
        {1, 90, {472, 312, 488, 328}, 2, 8},
    };
    for (const Case& c : cases) {
        eng::Sprite* sprite = OnStage();
        sprite->setScale(c.scale);
        sprite->setRotation(c.rotation);
        GreenStroke(sprite, 3);
        Frame();
        const std::vector<uint8_t> frame = CaptureScene();
        for (const Rgba& p : Outside(frame, c.box, c.green)) EXPECT_TRUE(Looks(p, Rgba{0, 248, 0, 255})) << p << c.scale;
        for (const Rgba& p : Outside(frame, c.box, c.black)) EXPECT_TRUE(Looks(p, kBlack)) << p << c.scale;
        // The box's first column still belongs to the sprite, which shows that the copies stay
        // under it.
        EXPECT_TRUE(Looks(At(frame, c.box.x0, 320), kWhite));
        sprite->removeFromParent();
    }
}

TEST_F(EffectPixelTest, TheOutlineFollowsANewTextureFromTheNextFrame) {
    eng::Sprite* sprite = OnStage();
    GreenStroke(sprite, 3);
    Frame();
    // Makes sure the outline was there to begin with; without this the black pixel below could
    // pass for the wrong reason.
    ASSERT_TRUE(Looks(At(CaptureScene(), 489, 320), Rgba{0, 248, 0, 255}));
    // Only the left half of the new picture is opaque: nothing is outlined on the right.
    std::vector<uint8_t> pixels(16 * 16 * 4, 0);
    for (int y = 0; y < 16; ++y) {
        // Opaque white for x 0 to 7; the other texels keep their zero alpha from the vector and
        // draw nothing.
        for (int x = 0; x < 8; ++x) std::memset(&pixels[(y * 16 + x) * 4], 255, 4);
    }
    sprite->setTexture(eng::Texture2D::createWithData(pixels.data(), 16, 16, "left_half"));
    Frame();
    const std::vector<uint8_t> frame = CaptureScene();
    // The opaque half now ends at column 479 and its copies at 482, so the pixel that was green
    // must be black.
    EXPECT_TRUE(Looks(At(frame, 489, 320), kBlack)) << At(frame, 489, 320);
    // Two outside the left edge at 472, where three copies of the opaque half still overlap.
    EXPECT_TRUE(Looks(At(frame, 470, 320), Rgba{0, 248, 0, 255})) << At(frame, 470, 320);
}

TEST_F(EffectPixelTest, BlackAndWhiteTurnsASpriteGreyUntilStopped) {
    eng::Sprite* sprite = OnStage(Rgba{200, 100, 50, 255});
    CCActionBlackWhite* grey = CCActionBlackWhite::create();
    sprite->runAction(grey);
    Frame();
    // The value fits the usual brightness weights: 0.299 x 200 + 0.587 x 100 + 0.114 x 50 = 124.2.
    // A plain average would give 117.
    EXPECT_TRUE(Looks(At(CaptureScene(), 480, 320), Rgba{124, 124, 124, 255}));
    EXPECT_FALSE(grey->isDone());
    // Stopped through the sprite rather than on the action; this path has to restore the program
    // too.
    sprite->stopAction(grey);
    Frame();
    EXPECT_TRUE(Looks(At(CaptureScene(), 480, 320), Rgba{200, 100, 50, 255}));

    // A sprite with a program of its own gets it back too.
    eng::GLProgram* own = ShaderRegistry::programForKey("ShaderPositionRed");
    // Must be in place before the action starts, since that is the program it has to give back.
    sprite->setShaderProgram(own);
    CCActionBlackWhite* again = CCActionBlackWhite::create();
    sprite->runAction(again);
    Frame();
    EXPECT_TRUE(Looks(At(CaptureScene(), 480, 320), Rgba{124, 124, 124, 255}));
    sprite->stopAction(again);
    // Read right after the stop, with no frame between: the program is restored by the stop
    // itself, not by a later step.
    EXPECT_EQ(sprite->getShaderProgram(), own);

    // On a plain node nothing changes.
    eng::Node* node = eng::Node::create();
    scene->addChild(node);
    node->runAction(CCActionBlackWhite::create());
    Frame();
    // The action keeps running on a node it can't turn grey; it neither fails nor ends early.
    EXPECT_EQ(node->getRunningActionCount(), 1u);
}

TEST_F(EffectPixelTest, AScaledSpritesFirstGhostLiesUnderItAtItsSize) {
    eng::Sprite* sprite = OnStage();
    sprite->setScale(2);
    sprite->runAction(CCActionTrail::create(sprite));
    Frame();  // the position is recorded
    // 8 points to the right are 4 in the space of a sprite scaled by 2. The ghost sits at -4
    // there, which the scale turns back into 8 columns on the screen.
    sprite->setPosition(488, 320);
    Frame();
    const std::vector<uint8_t> frame = CaptureScene();
    // The sprite covers columns 472-503 now; its ghost 8 columns further left.
    for (int row = 304; row < 336; ++row) {
        // Columns 464 to 471 are the strip of the ghost that the sprite doesn't cover. Asserting
        // stops at the first wrong pixel instead of reporting hundreds.
        for (int x = 464; x < 472; ++x) ASSERT_TRUE(Looks(At(frame, x, row), kWhite)) << x << "," << row;
        // Black just left of the strip shows that the ghost has the sprite's size and is not
        // scaled a second time.
        ASSERT_TRUE(Looks(At(frame, 463, row), kBlack)) << row;
    }
}

// --- label targets ---

// A label stand-in: n glyph quads of one texture in its own space, each with a
// vertex colour of its own, and a revision that moves with them.
class TestLabel : public eng::Node, public IEffectLabelTarget {
public:
    static TestLabel* create(eng::Texture2D* texture, int glyphs) {
        auto* label = new TestLabel();
        label->texture_ = texture;
        label->setGlyphs(glyphs);
        label->autorelease();
        return label;
    }
    // Stands for a change of text: it replaces the quads, resizes the label and raises the
    // revision, by which a running effect can tell that it must rebuild.
    void setGlyphs(int n) {
        // Each quad starts zeroed, so the bottom corners keep y 0 and only what differs from zero
        // is set below.
        quads_.assign(static_cast<size_t>(n), eng::V3F_C4B_T2F_Quad{});
        for (int i = 0; i < n; ++i) {
            eng::V3F_C4B_T2F_Quad& q = quads_[static_cast<size_t>(i)];
            // Glyphs are 8 wide at a pitch of 10, so glyph 2 spans x 20 to 28.
            const float x = 10.0f * i;
            q.bl.x = x, q.tl.x = x, q.br.x = x + 8, q.tr.x = x + 8;
            q.tl.y = q.tr.y = 12;
            // The red channel carries the glyph's index, which lets a test tell from a copy which
            // glyph it was made from.
            for (eng::V3F_C4B_T2F* v : {&q.tl, &q.bl, &q.tr, &q.br}) v->r = static_cast<uint8_t>(i), v->a = 255;
        }
        setContentSize(10.0f * n, 12);
        ++revision_;
    }
    int GetGlyphQuadCount() const override { return static_cast<int>(quads_.size()); }
    // Points into the vector, so it holds only until the next setGlyphs.
    const eng::V3F_C4B_T2F_Quad* GetGlyphQuads() const override { return quads_.data(); }
    uint32_t GetQuadRevision() const override { return revision_; }
    // The label is its own glyph node, so the effect node becomes a direct child of it.
    eng::Node* GetGlyphNode() override { return this; }
    eng::Texture2D* GetGlyphTexture() override { return texture_; }
    // The effect node has to take this setting over, or its copies would be placed differently
    // from the glyphs; the test checks it on the effect.
    bool IsIgnoreAnchorPointForPosition() const override { return true; }

private:
    eng::Texture2D* texture_ = nullptr;
    std::vector<eng::V3F_C4B_T2F_Quad> quads_;
    uint32_t revision_ = 0;
};

TEST_F(EffectPixelTest, ALabelsCopiesFollowItsGlyphCountAsTheTextChanges) {
    TestLabel* label = TestLabel::create(rendertest::SolidTexture(4, 4, kWhite), 3);
    scene->addChild(label);
    eng::NodeAction* made = LabelEffects::CreateStroke(label, 2, eng::Color3B{0, 0, 255}, 255);
    auto* stroke = dynamic_cast<CCActionStroke*>(made);
    ASSERT_NE(stroke, nullptr);
    stroke->setTag(LabelEffects::kStrokeActionTag);
    label->runAction(stroke);
    Frame();
    eng::SpriteBatchNode* effect = stroke->GetEffectNode();
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->getParent(), label);
    EXPECT_EQ(effect->getZOrder(), -1);
    // Eight copies for each of the three glyphs.
    ASSERT_EQ(effect->getQuadCount(), 24);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 8; ++j) {
            EXPECT_EQ(effect->getQuad(8 * i + j)->tl.r, i);  // the glyph's own vertex colour
            // Copies are grouped by glyph, so 8 i + j is copy j of glyph i. The offsets run
            // clockwise from the upper left: copies 0, 6 and 7 are shifted left by the width 2,
            // copies 1 and 5 not sideways, and 2 to 4 right.
            EXPECT_FLOAT_EQ(effect->getQuad(8 * i + j)->bl.x, label->GetGlyphQuads()[i].bl.x +
                                                                  (j == 0 || j >= 6 ? -2.0f : j == 1 || j == 5 ? 0.0f : 2.0f));
        }
    }
    // The outline's colour sits on the node, because the vertices keep the glyphs' own colours.
    EXPECT_EQ(effect->getColor(), (eng::Color3B{0, 0, 255}));
    EXPECT_EQ(effect->getShaderProgram(), ShaderRegistry::programForKey("ShaderChannelRenderAlpha"));
    EXPECT_TRUE(effect->isIgnoreAnchorPointForPosition());

    label->setGlyphs(5);
    // The new revision makes the running stroke rebuild in this frame, in the same effect node: 5
    // x 8 = 40 quads, for which the batch must have grown from 24.
    Frame();
    EXPECT_EQ(effect->getQuadCount(), 40);
    EXPECT_GE(effect->getCapacity(), 40);
    label->setGlyphs(2);
    Frame();
    // Shrinking must drop the surplus copies, or outlines of removed glyphs would stay visible.
    EXPECT_EQ(effect->getQuadCount(), 16);

    auto* shadow = dynamic_cast<CCActionStroke*>(LabelEffects::CreateShadow(label, 1, eng::Color3B{0, 0, 0}));
    ASSERT_NE(shadow, nullptr);
    label->setGlyphs(3);
    label->runAction(shadow);
    Frame();
    ASSERT_NE(shadow->GetEffectNode(), nullptr);
    // A shadow makes three copies a glyph, so three glyphs give nine; the stroke still running on
    // the label has a node of its own.
    EXPECT_EQ(shadow->GetEffectNode()->getQuadCount(), 9);
}

// The capture's pixels sorted by what they show near the label.
struct LabelLook {
    int white = 0;       // glyph pixels
    int red = 0;         // outline pixels
    int farRed = 0;      // outline pixels more than 3 px from any glyph pixel
    int whiteLost = 0;   // glyph pixels of the plain label that are not white any more
};

class LabelOutlineTest : public EffectPixelTest {
protected:
    // Together with IsRed this leaves a gap: blended edge pixels such as 255, 128, 128 count as
    // neither, so smoothing doesn't disturb the counts.
    static bool IsWhite(const Rgba& p) { return p.r > 200 && p.g > 200 && p.b > 200; }
    static bool IsRed(const Rgba& p) { return p.r > 100 && p.g < 60 && p.b < 60; }
    // Glyph positions come from the plain capture and outline pixels from the outlined one, so
    // both must show the label at the same place.
    LabelLook Look(const std::vector<uint8_t>& plain, const std::vector<uint8_t>& outlined, texttest::Box box) {
        LabelLook look;
        for (int y = box.y0; y < box.y1; ++y) {
            for (int x = box.x0; x < box.x1; ++x) {
                const Rgba p = At(outlined, x, y);
                look.white += IsWhite(p);
                // Only pixels that were almost full white before count as lost; the soft edges of
                // a glyph may well change when something is drawn beneath them.
                if (At(plain, x, y).r >= 250 && !IsWhite(p)) ++look.whiteLost;
                if (!IsRed(p)) continue;
                ++look.red;
                bool near = false;
                // Searches the 7 x 7 square around the red pixel and leaves both loops at the
                // first white one. It reads up to 3 pixels outside the box, so glyphs of a
                // neighbouring part count too.
                for (int dy = -3; dy <= 3 && !near; ++dy) {
                    for (int dx = -3; dx <= 3 && !near; ++dx) near = IsWhite(At(plain, x + dx, y + dy));
                }
                look.farRed += !near;
            }
        }
        return look;
    }
};

TEST_F(LabelOutlineTest, GlyphCacheLabelsAreOutlinedAroundEveryGlyphAsTheirTextChanges) {
    struct Case {
        const char* font;
        std::string first, second;
    };
    const Case cases[] = {
        {"DejaVuSans", "H", "HH"},
        {"wqy-microhei", "\xE4\xBD\xA0\xE5\xA5\xBD", "\xE4\xBD\xA0\xE5\xA5\xBD\xE4\xB8\x96\xE7\x95\x8C"},  // 你好, 你好世界
    };
    for (const Case& c : cases) {
        for (const std::string& text : {c.first, c.second}) {
            CCLabelFTC* label = CCLabelFTC::create(c.first, c.font, 32);
            ASSERT_NE(label, nullptr);
            label->setPosition(400, 300);
            scene->addChild(label);
            // The second text arrives by setString on a label made with the first, so glyphs added
            // later are covered as well.
            if (text != c.first) label->setString(text);
            Frame();
            // Taken before the stroke is enabled, as the reference for where the glyphs are.
            const std::vector<uint8_t> plain = CaptureScene();
            label->enableStroke(eng::Color3B{255, 0, 0}, 2);
            EXPECT_NE(label->getActionByTag(LabelEffects::kStrokeActionTag), nullptr);
            Frame();
            const std::vector<uint8_t> outlined = CaptureScene();
            const eng::Size size = label->getContentSize();
            // The margin of 6 on each side leaves room for the outline of 2 and for stray copies a
            // little further out, which farRed would then count.
            const texttest::Box box = SceneBox(400 - 6, 300 - 6, size.width + 12, size.height + 12);
            // Counted by hand, since the string's size is in bytes and each of these Chinese
            // characters takes three in UTF-8.
            const int glyphs = text == c.first ? (c.font[0] == 'D' ? 1 : 2) : (c.font[0] == 'D' ? 2 : 4);
            // Every glyph, in its share of the box, has its outline.
            const int share = (box.x1 - box.x0) / glyphs;
            for (int g = 0; g < glyphs; ++g) {
                const texttest::Box part{box.x0 + g * share, box.y0, box.x0 + (g + 1) * share, box.y1};
                const LabelLook look = Look(plain, outlined, part);
                EXPECT_GT(look.red, 10) << c.font << " " << text << " glyph " << g;
                EXPECT_GT(look.white, 10) << c.font << " glyph " << g;
                // The outline is 2 wide and the limit is 3, which leaves a pixel for smoothing; a
                // copy shifted further, or made from the wrong glyph, shows up here.
                EXPECT_EQ(look.farRed, 0) << c.font << " glyph " << g;
                EXPECT_EQ(look.whiteLost, 0) << c.font << " glyph " << g;
            }
            // The next label uses the same place and would otherwise be captured on top of this
            // one.
            label->removeFromParent();
        }
    }
}

TEST_F(LabelOutlineTest, AnOutlineEnabledOnAnEmptyLabelShowsOnceItHasText) {
    CCLabelFTC* label = CCLabelFTC::create("", "DejaVuSans", 32);
    label->setPosition(400, 300);
    scene->addChild(label);
    label->enableStroke(eng::Color3B{255, 0, 0}, 2);
    // With no text the request is only remembered; the stroke action is started once there is text
    // to outline.
    EXPECT_EQ(label->getActionByTag(LabelEffects::kStrokeActionTag), nullptr);
    label->setString("H");
    Frame();
    const std::vector<uint8_t> plain = Capture({});
    // The setting made while the label was empty has now turned into a running action, without a
    // second enableStroke.
    ASSERT_NE(label->getActionByTag(LabelEffects::kStrokeActionTag), nullptr);
    const eng::Size size = label->getContentSize();
    const LabelLook look = Look(plain, CaptureScene(), SceneBox(394, 294, size.width + 12, size.height + 12));
    // Only the red count is checked, and it depends on the outlined capture alone, so the plain
    // one has no influence here.
    EXPECT_GT(look.red, 10);
}

}  // namespace
}  // namespace efftest
