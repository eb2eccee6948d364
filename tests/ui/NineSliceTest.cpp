// Nine-slice pictures from packed-sprite frames: cap insets from the slicing
// data, the pieces' places and scales, position passes, and loads.
#include <cmath>

#include "eng/NineSliceSprite.h"
#include "eng/Sprite.h"
#include "eng/SpriteFrame.h"
#include "eng/Texture2D.h"
#include "sprite/sprite_support.h"
#include "ui/CCScale9SpriteUI.h"

namespace {

using eng::NineSliceSprite;
using eng::Rect;

// Most tests make their frames from plain memory and hand them straight to a sprite, so the
// geometry is checked without a file load. Only the last test goes through files and waits on
// frames.
class NineSliceTest : public spritetest::SpriteFixture {
protected:
    // A frame of a w x h texture with slicing data.
    eng::SpriteFrame* MakeFrame(int w, int h, uint32_t mode = 0, bool flag = false, std::vector<Rect> rects = {},
                            float frameScale = 1) {
        // One flat value for all bytes is enough, since the tests read sizes, places and scales
        // but no pixels. The cast makes the product a size_t before it could overflow an int.
        std::vector<uint8_t> rgba(static_cast<size_t>(w) * h * 4, 200);
        eng::Texture2D* texture = eng::Texture2D::createWithData(rgba.data(), w, h, "nine-slice test");
        eng::SpriteFrame* frame = eng::SpriteFrame::create(texture, Rect{0, 0, float(w), float(h)});
        // setHitData takes the flag before the mode, the reverse of this method's own parameters.
        // Both types convert silently, so swapped arguments would still compile.
        frame->setHitData(flag, mode, std::move(rects));
        frame->setFrameScale(frameScale);
        return frame;
    }
    // A negative pw leaves the preferred size alone and ph is then ignored, so a caller gives both
    // or neither.
    CCScale9SpriteUI* Arrived(eng::SpriteFrame* frame, float pw = -1, float ph = -1) {
        CCScale9SpriteUI* sprite = CCScale9SpriteUI::create();
        // The size is asked for before the frame arrives, so the tests also prove that it is kept
        // until then.
        if (pw >= 0) sprite->setPreferredSize(pw, ph);
        sprite->OnTextureFinish(frame);
        sprite->visit(eng::Mat4{});  // the position pass
        return sprite;
    }
    static void ExpectRect(const Rect& got, const Rect& want) {
        EXPECT_EQ(got.x, want.x);
        EXPECT_EQ(got.y, want.y);
        EXPECT_EQ(got.width, want.width);
        EXPECT_EQ(got.height, want.height);
    }
};

// With the flag, modes 1 and 2 take rectangle 1 as it is. Without it they collapse one axis: mode
// 1 turns {10, 0, 20, 40} into x 10 + 20 = 30 with width 0, and mode 2 turns {10, 5, 20, 40} into
// y 5 + 40 = 45 with height 0. Mode 3 takes rectangle 4. Another mode, or a list too short for its
// mode, falls back to thirds.
TEST_F(NineSliceTest, CapInsetsFollowTheSlicingModes) {
    // The coordinates of r2 and r3 repeat their place in the list, so a wrong pick shows in the
    // result.
    const Rect r0{0, 0, 1, 1}, r2{2, 2, 1, 1}, r3{3, 3, 1, 1};
    const struct {
        const char* name;
        int w, h;
        uint32_t mode;
        bool flag;
        std::vector<Rect> rects;
        // The centre block: x and y are the sizes before it, width and height its own, and the
        // rest goes to the far column and row. Thirds round up: 100 x 61 gives 34 and 21, which
        // leaves 32 and 19 on the far side.
        Rect want;
    } cases[] = {
        {"no data, 100 x 61", 100, 61, 0, false, {}, {34, 21, 34, 21}},
        {"no data, 99 x 99", 99, 99, 0, false, {}, {33, 33, 33, 33}},
        {"mode 1, flag: rectangle 1", 60, 60, 1, true, {r0, {5, 6, 7, 8}}, {5, 6, 7, 8}},
        {"mode 1: a zero-width centre column", 60, 40, 1, false, {r0, {10, 0, 20, 40}}, {30, 0, 0, 40}},
        {"mode 2, flag: rectangle 1", 60, 60, 2, true, {r0, {4, 5, 6, 7}}, {4, 5, 6, 7}},
        {"mode 2: a zero-height centre row", 60, 60, 2, false, {r0, {10, 5, 20, 40}}, {10, 45, 20, 0}},
        {"mode 3: rectangle 4", 60, 60, 3, false, {r0, r0, r2, r3, {9, 8, 7, 6}}, {9, 8, 7, 6}},
        {"mode 7: thirds", 60, 60, 7, true, {r0, r2}, {20, 20, 20, 20}},
        // Downloaded data with too few rectangles: the thirds, never a read past the list.
        {"mode 1 with one rectangle", 60, 60, 1, false, {r0}, {20, 20, 20, 20}},
        {"mode 2 with none", 60, 60, 2, true, {}, {20, 20, 20, 20}},
        {"mode 3 with four", 60, 60, 3, false, {r0, r0, r2, r3}, {20, 20, 20, 20}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectRect(Arrived(MakeFrame(c.w, c.h, c.mode, c.flag, c.rects))->capInsets(), c.want);
    }
}

// Two 30-wide corners take 60 of each axis, so 200 leaves 140 for the middle column and 100 leaves
// 40 for the middle row. The right column starts at 30 + 140 = 170 and the top row at 30 + 40 =
// 70, with y counting up.
TEST_F(NineSliceTest, CornersKeepTheirSizeAndTheRestStretches) {
    // 90 x 90 in nine 30 x 30 blocks, asked for 200 x 100 before it arrives.
    CCScale9SpriteUI* sprite = Arrived(MakeFrame(90, 90), 200, 100);
    EXPECT_EQ(sprite->getContentSize().width, 200);
    EXPECT_EQ(sprite->getContentSize().height, 100);
    const struct {
        int piece;
        float x, y, sx, sy;
    } want[] = {{NineSliceSprite::kBottomLeft, 0, 0, 1, 1},      {NineSliceSprite::kBottom, 30, 0, 140 / 30.f, 1},
                {NineSliceSprite::kBottomRight, 170, 0, 1, 1},   {NineSliceSprite::kLeft, 0, 30, 1, 40 / 30.f},
                {NineSliceSprite::kCentre, 30, 30, 140 / 30.f, 40 / 30.f},
                {NineSliceSprite::kRight, 170, 30, 1, 40 / 30.f}, {NineSliceSprite::kTopLeft, 0, 70, 1, 1},
                {NineSliceSprite::kTop, 30, 70, 140 / 30.f, 1},   {NineSliceSprite::kTopRight, 170, 70, 1, 1}};
    for (const auto& w : want) {
        SCOPED_TRACE(w.piece);
        eng::Sprite* p = sprite->piece(w.piece);
        // Stops the test here, because the checks below dereference the piece.
        ASSERT_NE(p, nullptr);
        EXPECT_NEAR(p->getPosition().x, w.x, 1e-4);
        EXPECT_NEAR(p->getPosition().y, w.y, 1e-4);
        EXPECT_NEAR(p->getScaleX(), w.sx, 1e-4);
        EXPECT_NEAR(p->getScaleY(), w.sy, 1e-4);
    }
    // The top-left block is the frame's top-left 30 x 30 pixels.
    const Rect topLeft = sprite->piece(NineSliceSprite::kTopLeft)->getTextureRect();
    // Texture rows count from the top, so this block has y 0 in the picture although it sits at y
    // 70 in the sprite.
    ExpectRect(topLeft, Rect{0, 0, 30, 30});

    // Frame scale 2: the same frame is 45 x 45 points with 15-point corners.
    CCScale9SpriteUI* half = Arrived(MakeFrame(90, 90, 0, false, {}, 2));
    EXPECT_EQ(half->getOriginalSize().width, 45);
    EXPECT_EQ(half->getContentSize().height, 45);
    // A 30-pixel corner shown 15 points wide needs scale 0.5, and it starts at 45 - 15 = 30.
    EXPECT_NEAR(half->piece(NineSliceSprite::kTopRight)->getScaleX(), 0.5, 1e-4);
    EXPECT_NEAR(half->piece(NineSliceSprite::kTopRight)->getPosition().x, 30, 1e-4);
}

TEST_F(NineSliceTest, DegenerateSizesNeverGiveInfiniteOrMirroredPieces) {
    // A three-slice with a zero-width middle, stretched to 200 wide.
    CCScale9SpriteUI* three = Arrived(MakeFrame(60, 40, 1, false, {Rect{}, Rect{10, 0, 20, 40}}), 200, 40);
    eng::Sprite* centre = three->piece(NineSliceSprite::kCentre);
    EXPECT_TRUE(centre->isVisible());
    // Corners of 30 on both sides leave 200 - 60 = 140. No finite scale can stretch a width of
    // zero to that, so the piece must have some width of its own; hence the check on the product.
    EXPECT_NEAR(centre->getContentSize().width * centre->getScaleX(), 140, 1e-3);
    // Too small for its corners: the edges and the centre shrink to nothing.
    CCScale9SpriteUI* tiny = Arrived(MakeFrame(90, 90), 10, 10);
    for (NineSliceSprite* sprite : {static_cast<NineSliceSprite*>(three), static_cast<NineSliceSprite*>(tiny)}) {
        for (int i = 0; i < 9; ++i) {
            eng::Sprite* p = sprite->piece(i);
            EXPECT_TRUE(std::isfinite(p->getScaleX()) && std::isfinite(p->getScaleY())) << i;
            // A box smaller than its corners leaves a negative rest, here 10 - 60 = -50, which
            // would mirror the piece if it became a scale.
            EXPECT_GE(p->getScaleX(), 0) << i;
            EXPECT_GE(p->getScaleY(), 0) << i;
        }
    }
    EXPECT_EQ(tiny->piece(NineSliceSprite::kCentre)->getScaleX(), 0);
    // Corners are not shrunk to fit, so they reach past the 10 x 10 box.
    EXPECT_EQ(tiny->piece(NineSliceSprite::kTopLeft)->getScaleX(), 1);
}

TEST_F(NineSliceTest, PositionsAreWorkedOutOnlyAfterAChange) {
    eng::Node* root = eng::Node::create();
    eng::SpriteFrame* frame = MakeFrame(90, 90);
    std::vector<CCScale9SpriteUI*> sprites;
    for (int i = 0; i < 200; ++i) {
        CCScale9SpriteUI* sprite = CCScale9SpriteUI::create();
        sprite->OnTextureFinish(frame);
        root->addChild(sprite);
        sprites.push_back(sprite);
    }
    root->visit(eng::Mat4{});
    // The counter covers all sprites together, so the test compares it with a baseline and not
    // with a fixed number.
    const uint64_t settled = NineSliceSprite::totalPositionPasses();
    for (int frameIndex = 0; frameIndex < 120; ++frameIndex) root->visit(eng::Mat4{});
    EXPECT_EQ(NineSliceSprite::totalPositionPasses(), settled);
    sprites[7]->setPreferredSize(300, 50);
    // The setter only notes the change. The next visit does one pass for the one changed sprite,
    // and the visit after that adds none.
    EXPECT_EQ(NineSliceSprite::totalPositionPasses(), settled);
    root->visit(eng::Mat4{});
    root->visit(eng::Mat4{});
    EXPECT_EQ(NineSliceSprite::totalPositionPasses(), settled + 1);
}

TEST_F(NineSliceTest, OnlyTheLastLoadShowsAndAMissingAnimationLeavesItEmpty) {
    files_["/res/a.png"] = spritetest::Png(spritetest::Solid(8, 8, spritetest::kRed), 8, 8);
    files_["/res/b.png"] = spritetest::Png(spritetest::Solid(21, 12, spritetest::kBlue), 21, 12);
    CCScale9SpriteUI* sprite = CCScale9SpriteUI::createWithResCSpriteLoader("/res/a.png", "main");
    // No parent holds this sprite, so the test keeps its own reference while frames run.
    sprite->retain();
    EXPECT_TRUE(sprite->initWithResCspriteLoader("/res/b.png", "main"));
    // A null path is refused and leaves the pending load of b.png in place.
    EXPECT_FALSE(sprite->initWithResCspriteLoader(nullptr, "main"));
    ASSERT_TRUE(FramesUntil([&] { return sprite->isSourceLoaded(); }));
    for (int i = 0; i < 20; ++i) Frame();  // a late first completion would land here
    EXPECT_EQ(sprite->getOriginalSize().width, 21);
    ExpectRect(sprite->capInsets(), Rect{7, 4, 7, 4});

    CCScale9SpriteUI* missing = CCScale9SpriteUI::createWithResCSpriteLoader("/res/a.png", "nothing");
    missing->retain();
    // Success never comes here, so a fixed number of rounds stands in for waiting on
    // isSourceLoaded.
    for (int i = 0; i < 200; ++i) {
        Serve();
        Frame();
    }
    EXPECT_FALSE(missing->isSourceLoaded());
    EXPECT_EQ(missing->piece(0), nullptr);
    // A null animation name fails at once with no sprite, while an unknown name gives a sprite
    // that stays empty.
    EXPECT_EQ(CCScale9SpriteUI::createWithResCSpriteLoader("/res/a.png", nullptr), nullptr);
    missing->release();
    sprite->release();
}

}  // namespace
