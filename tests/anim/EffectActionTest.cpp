// The effect actions in C++: what their effect nodes hold after a step, when
// they rebuild, their settings and copies, the trail's ghosts and fade, the
// attack effect's frames, and the action runner's rules exercised by them.
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "EffectTestSupport.h"
#include "anim/CCActionHighlight.h"
#include "anim/CCActionStroke.h"
#include "anim/CCActionTrail.h"
#include "anim/CCAttackEffectAction.h"
#include "eng/ActionRunner.h"
#include "render/ShaderRegistry.h"

namespace efftest {
namespace {

using Quad = eng::V3F_C4B_T2F_Quad;

// Listed in the order of the batch's quads, because the test compares them index by index:
// clockwise from the upper left, with y pointing up. They are unscaled, so they also pin the
// default stroke width at 1.
const std::vector<eng::Vec2> kStrokeOffsets = {{-1, 1}, {0, 1}, {1, 1}, {1, 0}, {1, -1}, {0, -1}, {-1, -1}, {-1, 0}};
// Straight down, right, and the diagonal between them, again in quad order. The last one is the
// copy that shows a width change on both axes at once.
const std::vector<eng::Vec2> kShadowOffsets = {{0, -1}, {1, 0}, {1, -1}};

// Every vertex of got is the vertex of want moved by offset, in colour.
void ExpectShifted(const Quad& got, const Quad& want, eng::Vec2 offset, eng::Color4B colour) {
    // Both arrays name the corners in the same order, so index i pairs the same corner of the two
    // quads.
    const eng::V3F_C4B_T2F* g[] = {&got.tl, &got.bl, &got.tr, &got.br};
    const eng::V3F_C4B_T2F* w[] = {&want.tl, &want.bl, &want.tr, &want.br};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(g[i]->x, w[i]->x + offset.x);
        EXPECT_FLOAT_EQ(g[i]->y, w[i]->y + offset.y);
        // Only positions move. Texture coordinates stay equal, so each copy shows the same part of
        // the texture as the sprite.
        EXPECT_FLOAT_EQ(g[i]->u, w[i]->u);
        EXPECT_FLOAT_EQ(g[i]->v, w[i]->v);
        // The channels are widened to int and compared as one list, so a failure prints four
        // readable numbers rather than a raw byte.
        EXPECT_EQ((std::vector<int>{g[i]->r, g[i]->g, g[i]->b, g[i]->a}),
                  (std::vector<int>{colour.r, colour.g, colour.b, colour.a}));
    }
}

// Gives these tests a suite name of their own; the stage, the scene and the frame driver come from
// the base fixture.
class EffectActionTest : public EffectFrameTest {};

// Drives the action by hand with startWithTarget and step, without the runner, so each rebuild can
// be tied to one particular step.
TEST_F(EffectActionTest, AStrokeCopiesTheSpriteEightTimesUnderItAndRebuildsOnlyOnChange) {
    eng::Sprite* sprite = OnStage();
    // Half opacity makes the squared factor visible: a single factor would give 128 / 255 x 178 =
    // 89, and rounding instead of truncating would give 45.
    sprite->setOpacity(128);
    // Remembered so that NewChildren can pick out what the stroke adds, whatever children the
    // sprite had already.
    const std::vector<eng::Node*> before = sprite->getChildren();
    CCActionStroke* stroke = CCActionStroke::create(sprite);
    stroke->setStrokeColor(0, 255, 0, 0);
    // Creating and configuring the action attaches nothing; the node is there only once the action
    // has been started and stepped.
    EXPECT_EQ(stroke->GetEffectNode(), nullptr);
    stroke->startWithTarget(sprite);
    stroke->step(0.02f);

    eng::SpriteBatchNode* effect = stroke->GetEffectNode();
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(NewChildren(sprite, before), std::vector<eng::Node*>{effect});
    EXPECT_EQ(effect->getZOrder(), -10);
    EXPECT_EQ(effect->getTexture(), sprite->getTexture());
    ASSERT_EQ(effect->getQuadCount(), 8);
    // trunc((128 / 255)^2 x 178) = 44; the alpha given with the colour is not used.
    for (int i = 0; i < 8; ++i) ExpectShifted(*effect->getQuad(i), sprite->getQuad(), kStrokeOffsets[i], {0, 255, 0, 44});
    EXPECT_EQ(effect->getShaderProgram(), ShaderRegistry::programForKey("ShaderPositionTextureA8Color"));
    EXPECT_EQ(effect->getBlendFunc(), (eng::BlendFunc{0x0302, 0x0303}));
    EXPECT_EQ(std::string(stroke->getActionType()), "CCActionStroke");
    EXPECT_FALSE(stroke->isDone());

    // Nothing about the sprite changes in these steps, so the count stays at the one rebuild of
    // the first step.
    for (int i = 0; i < 3; ++i) stroke->step(0.02f);
    EXPECT_EQ(stroke->GetRebuildCount(), 1);
    // Each change of the picture rebuilds once.
    int rebuilds = 1;
    // The colour change must rebuild too, although the copies carry the stroke's colour and not
    // the sprite's.
    const std::function<void()> changes[] = {
        [&] { sprite->setTextureRect(eng::Rect{0, 0, 8, 8}); },
        [&] { sprite->setColor(eng::Color3B{10, 20, 30}); },
        [&] { sprite->setOpacity(255); },
    };
    for (const auto& change : changes) {
        change();
        stroke->step(0.02f);
        // The second step is the control: it sees no new change, so an action that rebuilt on each
        // step would be one ahead of the expected 2, 3 and 4.
        stroke->step(0.02f);
        EXPECT_EQ(stroke->GetRebuildCount(), ++rebuilds);
    }
    // Full opacity: the base alpha.
    EXPECT_EQ(effect->getQuad(0)->tl.a, 178);
    // Compared with the sprite's quad as it is now, after the smaller texture rect, so the copies
    // must have followed the new geometry as well.
    ExpectShifted(*effect->getQuad(7), sprite->getQuad(), kStrokeOffsets[7], {0, 255, 0, 178});
    stroke->stop();
    // Stopping takes the effect node off the sprite and also clears the action's own pointer to
    // it.
    EXPECT_EQ(NewChildren(sprite, before), std::vector<eng::Node*>{});
    EXPECT_EQ(stroke->GetEffectNode(), nullptr);
}

TEST_F(EffectActionTest, AShadowCopiesThreeTimesAndTakesOnlyWidthChangesOverHalfAPoint) {
    eng::Sprite* sprite = OnStage();
    CCActionShadow* shadow = CCActionShadow::create(sprite);
    shadow->startWithTarget(sprite);
    shadow->step(0.02f);
    eng::SpriteBatchNode* effect = shadow->GetEffectNode();
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->getQuadCount(), 3);
    // Capacity and count differ here: there is room for four quads while three are in use, so code
    // that walks the copies must go by getQuadCount.
    EXPECT_EQ(effect->getCapacity(), 4);
    // No colour was set, so this fixes the shadow's defaults: red, with alpha 127 at full opacity.
    for (int i = 0; i < 3; ++i) ExpectShifted(*effect->getQuad(i), sprite->getQuad(), kShadowOffsets[i], {255, 0, 0, 127});
    EXPECT_EQ(std::string(shadow->getActionType()), "CCActionShadow");

    // The default width is 1. A change to 1.4 is only 0.4 and is refused; 1.6 is 0.6 away and is
    // taken. Had the refused value been kept, 1.6 would differ from it by just 0.2 and fail as
    // well.
    EXPECT_FALSE(shadow->setStrokeWidth(1.4f));
    EXPECT_TRUE(shadow->setStrokeWidth(1.6f));
    shadow->step(0.02f);
    // One rebuild for the first step and one for the accepted width; the refused width adds none.
    EXPECT_EQ(shadow->GetRebuildCount(), 2);
    ExpectShifted(*effect->getQuad(2), sprite->getQuad(), {1.6f, -1.6f}, {255, 0, 0, 127});
}

TEST_F(EffectActionTest, AHighlightIsOneAdditiveCopyOverTheSpriteUntilStopped) {
    eng::Sprite* sprite = OnStage();
    CCActionHighlight* highlight = CCActionHighlight::create(sprite);
    highlight->startWithTarget(sprite);
    highlight->step(0.02f);
    eng::SpriteBatchNode* effect = highlight->GetEffectNode();
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->getParent(), sprite);
    // A positive z draws the copy after the sprite, unlike the negative z of strokes and shadows.
    EXPECT_EQ(effect->getZOrder(), 100);
    ASSERT_EQ(effect->getQuadCount(), 1);
    // The copy lies exactly on the sprite, so only its blending makes a difference to the picture.
    ExpectShifted(*effect->getQuad(0), sprite->getQuad(), {0, 0}, {255, 255, 255, 250});
    EXPECT_EQ(effect->getBlendFunc(), (eng::BlendFunc{GL_SRC_ALPHA, GL_ONE}));
    highlight->step(0.02f);
    EXPECT_EQ(highlight->GetRebuildCount(), 1);
    // These are the values it already has, so setting them must not count as a change.
    highlight->setHighlightColor(255, 255, 255, 250);
    highlight->step(0.02f);
    EXPECT_EQ(highlight->GetRebuildCount(), 1);
    highlight->setHighlightColor(1, 2, 3, 4);
    // Colour and z order both change before the next step, which answers them with a single
    // rebuild: the count goes from 1 to 2.
    highlight->setHighlightZOrder(5);
    highlight->step(0.02f);
    EXPECT_EQ(highlight->GetRebuildCount(), 2);
    EXPECT_EQ(effect->getZOrder(), 5);
    EXPECT_FALSE(highlight->isDone());
    highlight->stop();
    EXPECT_EQ(sprite->getChildrenCount(), 0u);
}

TEST_F(EffectActionTest, CopiesKeepTheSettingsOfTheirClassButNotTheirState) {
    eng::Sprite* sprite = OnStage();
    CCActionShadow* shadow = CCActionShadow::create(sprite);
    shadow->setStrokeColor(1, 2, 3, 4);
    // Far enough from the default of 1 to pass the half-point threshold; a closer value would be
    // refused and the copy would prove nothing.
    shadow->setStrokeWidth(3);
    shadow->setStrokeZOrder(-4);
    shadow->setTag(77);
    // The cast gives null if the copy came back as the base stroke class, so it checks the copy's
    // class as well as making its getters reachable.
    auto* shadowCopy = dynamic_cast<CCActionShadow*>(shadow->copyWithZone());
    ASSERT_NE(shadowCopy, nullptr);
    // The copy points at the same sprite; the reference node is not duplicated.
    EXPECT_EQ(shadowCopy->GetReferenceNode(), sprite);
    EXPECT_EQ(shadowCopy->getStrokeWidth(), 3);
    EXPECT_EQ(shadowCopy->getStrokeZOrder(), -4);
    EXPECT_EQ(shadowCopy->getStrokeColor().g, 2);
    EXPECT_EQ(shadowCopy->getTag(), 77);

    CCActionHighlight* highlight = CCActionHighlight::create(sprite);
    highlight->setHighlightColor(9, 8, 7, 6);
    highlight->setHighlightZOrder(3);
    auto* highlightCopy = dynamic_cast<CCActionHighlight*>(highlight->copyWithZone());
    ASSERT_NE(highlightCopy, nullptr);
    EXPECT_EQ(highlightCopy->getHighlightColor().a, 6);
    EXPECT_EQ(highlightCopy->getHighlightZOrder(), 3);

    CCActionTrail* trail = CCActionTrail::create(sprite);
    trail->SetTrailNumber(7);
    auto* trailCopy = dynamic_cast<CCActionTrail*>(trail->copyWithZone());
    ASSERT_NE(trailCopy, nullptr);
    EXPECT_EQ(trailCopy->getGhostCount(), 7);
    EXPECT_FLOAT_EQ(trailCopy->getFadeSpeed(), trail->getFadeSpeed());

    CCAttackEffectAction* attack = CCAttackEffectAction::create(0.5f);
    attack->addFrameValue(0, 1, 2, 100, 100);
    auto* attackCopy = dynamic_cast<CCAttackEffectAction*>(attack->copyWithZone());
    ASSERT_NE(attackCopy, nullptr);
    EXPECT_FLOAT_EQ(attackCopy->getDuration(), 0.5f);
    // The duration is copied but the frames are not, so a copied attack effect has to be given its
    // frames again before it can play.
    EXPECT_EQ(attackCopy->getFrameCount(), 0);
    // There is no reversed form: callers get null and must check for it.
    EXPECT_EQ(attack->reverse(), nullptr);
}

// --- trail ---

TEST_F(EffectActionTest, ALongTrailStepFadesAndMovesGhostsAndSpreadsNewOnesAlongTheMovement) {
    eng::Sprite* sprite = OnStage();
    // Movement per step in points. The ghosts are children of the sprite, so their expected
    // positions are multiples of this in the sprite's own space.
    const float d = 10;
    CCActionTrail* trail = CCActionTrail::create(sprite);
    trail->startWithTarget(sprite);
    trail->step(0.1f);  // the position is recorded
    EXPECT_EQ(trail->getGhost(0), nullptr);
    sprite->setPosition(480 + d, 320);
    trail->step(0.1f);
    eng::Sprite* ghost0 = trail->getGhost(0);
    ASSERT_NE(ghost0, nullptr);
    EXPECT_EQ(ghost0->getParent(), sprite);
    EXPECT_EQ(ghost0->getZOrder(), -10);
    // The ghost stands where the sprite was before the move, which is d behind it.
    EXPECT_FLOAT_EQ(ghost0->getPosition().x, -d);
    EXPECT_EQ(ghost0->getOpacity(), 255);
    sprite->setPosition(480 + 2 * d, 320);
    trail->step(0.7f);
    // trunc(0.7 x 0.8333 x 255) = 148.
    EXPECT_EQ(ghost0->getOpacity(), 107);
    // The sprite moved on by d, so the ghost's local position shifts by -d to keep it standing
    // still in the scene.
    EXPECT_FLOAT_EQ(ghost0->getPosition().x, -2 * d);
    // k = 7/3: two ghosts, in slot 2 then slot 1.
    ASSERT_NE(trail->getGhost(2), nullptr);
    // Asserted rather than expected, because the lines below dereference both ghosts.
    ASSERT_NE(trail->getGhost(1), nullptr);
    EXPECT_NEAR(trail->getGhost(2)->getPosition().x, -d, 1e-4);
    // Two intervals of 0.3 leave 0.1 s of the 0.7 s step. Fading for that long takes 0.1 x 0.8333
    // x 255 = 21.25 off 255, and 233.75 is held as 233.
    EXPECT_EQ(trail->getGhost(2)->getOpacity(), 233);
    // Each ghost stands for 1 / k = 3/7 of the step, so this one is 3/7 of the way along the
    // movement and 4/7 d behind the sprite.
    EXPECT_NEAR(trail->getGhost(1)->getPosition().x, -4.0f / 7 * d, 1e-4);
    // One interval more of fading, 0.4 s, takes off 85 and leaves 170; the tolerance also admits
    // 169.
    EXPECT_NEAR(trail->getGhost(1)->getOpacity(), 169.5, 0.6);
    // The remaining third of an interval makes no ghost; only whole intervals do.
    EXPECT_EQ(trail->getGhost(3), nullptr);
    // The ghosts show the sprite's picture at its size, not its transform.
    EXPECT_EQ(trail->getGhost(1)->getTexture(), sprite->getTexture());
    EXPECT_EQ(trail->getGhost(1)->getContentSize().width, 16);
    EXPECT_EQ(trail->getGhost(1)->getAnchorPoint().x, 0);

    const float speed = trail->getFadeSpeed();
    // With the default alpha of 1, five ghosts and an interval of 0.3 s, a ghost fades out in 4 x
    // 0.3 = 1.2 s.
    EXPECT_NEAR(speed, 1 / (4 * 0.3), 1e-5);
    trail->SetAlpha(0.5f);
    // SetAlpha only stores the value. The speed is worked out again by SetTrailNumber below, so
    // the alpha has to be set first to take effect.
    EXPECT_FLOAT_EQ(trail->getFadeSpeed(), speed);
    trail->SetTrailNumber(3);
    // A request for 3 still leaves five slots.
    EXPECT_EQ(trail->getGhostCount(), 5);
    EXPECT_NEAR(trail->getFadeSpeed(), 0.5 / (4 * 0.3), 1e-5);
    trail->stop();
    EXPECT_EQ(sprite->getChildrenCount(), 0u);
}

TEST_F(EffectActionTest, ATrailMapsTheMovementIntoTheSpritesSpace) {
    struct Case {
        float scale, rotation;
        eng::Vec2 move, ghost;
    };
    // At scale 2 a move of 8 in the scene is 4 in the sprite's space. Turned by 90 degrees, a move
    // to the right runs along the sprite's own y axis, so the ghost lies at y -8. The last case is
    // the untransformed control.
    const Case cases[] = {
        {2, 0, {8, 0}, {-4, 0}},
        {1, 90, {8, 0}, {0, -8}},  // turned clockwise: its own x axis points down the screen
        {1, 0, {8, 0}, {-8, 0}},
    };
    for (const Case& c : cases) {
        eng::Sprite* sprite = OnStage();
        sprite->setScale(c.scale);
        sprite->setRotation(c.rotation);
        CCActionTrail* trail = CCActionTrail::create(sprite);
        trail->startWithTarget(sprite);
        trail->step(0.1f);
        sprite->setPosition(480 + c.move.x, 320 + c.move.y);
        trail->step(0.1f);
        ASSERT_NE(trail->getGhost(0), nullptr);
        EXPECT_NEAR(trail->getGhost(0)->getPosition().x, c.ghost.x, 1e-4) << c.rotation;
        EXPECT_NEAR(trail->getGhost(0)->getPosition().y, c.ghost.y, 1e-4) << c.rotation;
        // The ghost already inherits the sprite's scale and rotation as its child; holding them
        // itself would apply them twice.
        EXPECT_FLOAT_EQ(trail->getGhost(0)->getScaleX(), 1);
        EXPECT_FLOAT_EQ(trail->getGhost(0)->getRotation(), 0);
        trail->stop();
        // The next case puts a new sprite on the same stage, so this one has to go first.
        sprite->removeFromParent();
    }
}

TEST_F(EffectActionTest, TrailGhostsKeepThePictureTheSpriteHadWhenEachWasMade) {
    // A texture 64 wide holds four rects of 16 side by side, one for each step of the loop.
    eng::Sprite* sprite = OnStage(Rgba{255, 255, 255, 255}, 64);
    sprite->setTextureRect(eng::Rect{0, 0, 16, 16});
    CCActionTrail* trail = CCActionTrail::create(sprite);
    // Just under the step of 0.02 s, so each step after the first completes an interval and leaves
    // a ghost.
    trail->SetTrailInterval(0.015f);
    trail->startWithTarget(sprite);
    for (int i = 0; i < 4; ++i) {
        // The rect changes before the step, so ghost 0, made when i is 1, must show x 16 and still
        // show it after the sprite has moved on to 32 and 48.
        sprite->setTextureRect(eng::Rect{16.0f * i, 0, 16, 16});
        sprite->setPosition(480 + 4.0f * i, 320);
        trail->step(0.02f);
    }
    // Ghost 0 came at the second step, then one ghost per step.
    EXPECT_FLOAT_EQ(trail->getGhost(0)->getTextureRect().x, 16);
    EXPECT_FLOAT_EQ(trail->getGhost(1)->getTextureRect().x, 32);
    EXPECT_FLOAT_EQ(trail->getGhost(2)->getTextureRect().x, 48);
    trail->stop();
}

TEST_F(EffectActionTest, AnEndedTrailStopsAtItsNextStepWhenNoGhostWasShown) {
    eng::Sprite* sprite = OnStage();
    CCActionTrail* trail = CCActionTrail::create(sprite);
    trail->setTag(5);
    // Run by the runner this time, since the test is about the runner dropping an action that
    // reports it is done.
    sprite->runAction(trail);
    Frame();
    trail->NotifyEndTrail();
    // Without the end notice this move would make the first ghost; an ended trail must make none.
    sprite->setPosition(490, 320);
    Frame();
    // Looked up by tag, because the runner may already have released the trail and its pointer
    // can't be relied on.
    EXPECT_EQ(sprite->getActionByTag(5), nullptr);
    EXPECT_EQ(sprite->getChildrenCount(), 0u);
}

TEST_F(EffectActionTest, SlowFadesStillReachZeroAndTheEndedTrailStops) {
    eng::Sprite* sprite = OnStage();
    CCActionTrail* trail = CCActionTrail::create(sprite);
    // Set before SetTrailNumber, which is the call that turns the alpha into a fade speed.
    trail->SetAlpha(0.1f);
    trail->SetTrailNumber(5);  // 0.083 a second: a tenth of a byte a 4 ms frame
    trail->setTag(6);
    sprite->runAction(trail);
    float x = 480;
    // 750 frames of 4 ms are 3 s, or ten intervals of 0.3 s, enough to go round all five slots
    // before the trail is ended. Each frame's fade is under one opacity step, so fractions must
    // add up instead of being cut off.
    for (int i = 0; i < 750; ++i) {
        sprite->setPosition(x += 0.5f, 320);
        Frame(0.004);
    }
    trail->NotifyEndTrail();
    int frames = 0;
    // The frame limit turns a trail that never ends into a failed check instead of a hang.
    while (sprite->getActionByTag(6) && frames < 1000) {
        sprite->setPosition(x += 0.5f, 320);
        Frame(0.004);
        ++frames;
    }
    EXPECT_EQ(sprite->getActionByTag(6), nullptr);
    // Fading 0.1 at 0.083 a second takes 1.2 s, so 2 s leaves some room.
    EXPECT_LE(frames * 0.004, 2.0);
    EXPECT_EQ(sprite->getChildrenCount(), 0u);
}

TEST_F(EffectActionTest, AZeroOrNegativeIntervalKeepsGhostsFinite) {
    for (float interval : {0.0f, -1.0f}) {
        eng::Sprite* sprite = OnStage();
        CCActionTrail* trail = CCActionTrail::create(sprite);
        trail->SetTrailInterval(interval);
        // Called after the interval is set so that the speed is worked out from it; alpha / (4 x
        // interval) would divide by zero for an interval of 0.
        trail->SetTrailNumber(5);
        EXPECT_TRUE(std::isfinite(trail->getFadeSpeed()));
        trail->startWithTarget(sprite);
        for (int i = 0; i < 1000; ++i) {
            // Moves one point a step and jumps back 49 after each fiftieth, so the trail sees
            // movement both ways.
            sprite->setPosition(480 + i % 50, 320);
            trail->step(0.02f);
        }
        for (int i = 0; i < trail->getGhostCount(); ++i) {
            // getGhostCount gives the number of slots, not of living ghosts, so a slot may be
            // empty.
            if (eng::Sprite* ghost = trail->getGhost(i)) {
                EXPECT_TRUE(std::isfinite(ghost->getPosition().x)) << interval;
                EXPECT_TRUE(std::isfinite(ghost->getPosition().y)) << interval;
            }
        }
        trail->stop();
        sprite->removeFromParent();
    }
}

// --- attack effect and the runner's rules ---

// A sprite that tells when it dies.
class MortalSprite : public eng::Sprite {
public:
    // The flag must outlive the sprite, as the destructor writes through this pointer. The sprite
    // is handed back autoreleased, so it lives on only if something such as the scene retains it.
    static MortalSprite* create(eng::Texture2D* texture, bool* freed) {
        auto* sprite = new MortalSprite();
        sprite->initWithTexture(texture, eng::Rect{0, 0, 16, 16});
        sprite->freed_ = freed;
        sprite->autorelease();
        return sprite;
    }
    // Writes without a null check, which relies on create having set the pointer.
    ~MortalSprite() override { *freed_ = true; }

private:
    bool* freed_ = nullptr;
};

TEST_F(EffectActionTest, AnAttackEffectPlaysItsFramesThenTakesItsNodeAwayWithItsOtherEffects) {
    bool freed = false;
    MortalSprite* node = MortalSprite::create(rendertest::SolidTexture(16, 16, Rgba{255, 255, 255, 255}), &freed);
    node->setPosition(100.7f, 100.2f);
    scene->addChild(node);
    // Gives the frames' opacity something to act on: the checks below read it from the child, not
    // from the node itself.
    eng::Sprite* child = eng::Sprite::createWithTexture(rendertest::SolidTexture(4, 4, Rgba{255, 255, 255, 255}));
    node->addChild(child);
    CCAttackEffectAction* attack = CCAttackEffectAction::create(0.5f);
    // Frame i moves x by 10 i, scales to 100 + 50 i percent and sets opacity to 100 - 20 i
    // percent. Five frames over 0.5 s last 0.1 s each.
    for (int i = 0; i < 5; ++i) attack->addFrameValue(0, 10 * i, 0, 100 + 50 * i, 100 - 20 * i);
    // A stroke and a trail on the same node: removing the node stops them too.
    node->runAction(CCActionStroke::create(node));
    node->runAction(CCActionTrail::create(node));
    node->runAction(attack);
    for (int step = 1; step <= 16; ++step) {
        Frame(0.03);
        // Three steps reach 0.09 s, still inside the first frame, whose values leave the node as
        // it was, fractions of its position included.
        if (step <= 3) {
            EXPECT_FLOAT_EQ(node->getPosition().x, 100.7f);
            EXPECT_FLOAT_EQ(node->getScaleX(), 1);
        }
        // At 0.12 s the second frame applies: 150 percent is scale 1.5, and 80 percent of 255 is
        // 204.
        if (step == 4) {
            EXPECT_NEAR(node->getPosition().x, 110.2, 1e-4);
            EXPECT_NEAR(node->getPosition().y, 100, 1e-4);
            EXPECT_FLOAT_EQ(node->getScaleX(), 1.5f);
            EXPECT_EQ(child->getOpacity(), 204);
        }
    }
    // Step 16 is at 0.48 s, in the fifth frame: x offset 40, scale 300 percent, and 20 percent of
    // 255, which is 51.
    EXPECT_NEAR(node->getPosition().x, 140, 1e-4);
    EXPECT_FLOAT_EQ(node->getScaleX(), 3);
    EXPECT_EQ(child->getOpacity(), 51);
    // Checked just before the last step, so that the freeing is tied to the end of the effect at
    // 0.51 s.
    EXPECT_FALSE(freed);
    Frame(0.03);
    // Done: its stop took the node off the scene, which stopped the others and freed it.
    EXPECT_TRUE(freed);
    EXPECT_EQ(driver->getActionRunner()->targetCount(), 0u);
}

TEST_F(EffectActionTest, AnAttackEffectIgnoresFramesPastSixtyFourAndEndsWithoutFrames) {
    CCAttackEffectAction* attack = CCAttackEffectAction::create(1);
    // One more than the limit of 64: the extra call is dropped without disturbing the count.
    for (int i = 0; i < 65; ++i) attack->addFrameValue(0, i, 0, 100, 100);
    EXPECT_EQ(attack->getFrameCount(), 64);

    eng::Node* node = eng::Node::create();
    // The effect takes the node off its parent, which could free it; this reference keeps it alive
    // for the getParent check and is given back at the end.
    node->retain();
    scene->addChild(node);
    // The duration is a whole second, yet without frames the effect ends at the first frame and
    // still removes its node.
    node->runAction(CCAttackEffectAction::create(1));
    Frame();
    EXPECT_EQ(node->getParent(), nullptr);
    node->release();
}

}  // namespace
}  // namespace efftest
