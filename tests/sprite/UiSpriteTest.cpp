// Interface sprites and the animation action in C++: load callbacks, re-init,
// and an action dropped while its file still loads.
#include "eng/FrameAnimation.h"
#include "eng/SpriteFrame.h"
#include "eng/Texture2D.h"
#include "sprite/CCResCspriteLoader.h"
#include "sprite/CCResSpriteAnimate.h"
#include "sprite/CCSpriteBatchNodeUI.h"
#include "sprite/CCSpriteUI.h"
#include "sprite_support.h"

namespace spritetest {
namespace {

class UiSpriteTest : public SpriteFixture {};

struct Calls {
    std::vector<std::string> events;
};

// Records the sprite's width at the moment of the call, which shows whether the picture is already
// in place when the callback runs. The sprite is not retained here, so the test must keep it
// alive, and Free() deletes the callback.
class RecordingCallback final : public UIResLoadCallback {
public:
    RecordingCallback(Calls* calls, std::string tag, CCSpriteUI* sprite = nullptr)
        : calls_(calls), tag_(std::move(tag)), sprite_(sprite) {}
    void onSourceLoaded() override {
        std::string size;
        if (sprite_) size = ":" + std::to_string(static_cast<int>(sprite_->getContentSize().width));
        calls_->events.push_back("loaded:" + tag_ + size);
    }
    void Free() override {
        calls_->events.push_back("free:" + tag_);
        delete this;
    }

private:
    ~RecordingCallback() = default;
    Calls* calls_;
    std::string tag_;
    CCSpriteUI* sprite_;
};

TEST_F(UiSpriteTest, CallbacksRunOnArrivalOrAtOnceAndReInitWaitsForTheNewPicture) {
    files_["/res/a.png"] = Png(Solid(8, 8, kRed), 8, 8);
    files_["/res/b.png"] = Png(Solid(20, 20, kBlue), 20, 20);
    CCSpriteUI* sprite = CCSpriteUI::createWithResCSpriteLoader("/res/a.png", "main");
    // Every Frame() drains the autorelease pool, so the test holds its own reference while it runs
    // frames.
    sprite->retain();
    Calls calls;
    sprite->registerUserCallback(new RecordingCallback(&calls, "before", sprite));
    // The fake loader answers only when Serve() runs, so nothing can have arrived yet.
    EXPECT_TRUE(calls.events.empty());
    ASSERT_TRUE(FramesUntil([&] { return sprite->isSourceLoaded(); }));
    EXPECT_EQ(calls.events, (std::vector<std::string>{"loaded:before:8", "free:before"}));
    // The sprite is already loaded, so the callback is told and freed inside this call, adding
    // events 2 and 3 without another frame.
    sprite->registerUserCallback(new RecordingCallback(&calls, "after", sprite));
    EXPECT_EQ(calls.events.back(), "free:after");
    EXPECT_EQ(calls.events[2], "loaded:after:8");

    // Re-init: the flag clears, the old picture stays until the new one is in.
    calls.events.clear();
    sprite->initWithResCspriteLoader("/res/b.png", "main");
    EXPECT_FALSE(sprite->isSourceLoaded());
    EXPECT_EQ(sprite->getContentSize().width, 8.0f);
    // Registered while the flag is clear, so it is held back, unlike "after". The 20 expected
    // below is the new picture's width; 8 would mean it ran against the old one.
    sprite->registerUserCallback(new RecordingCallback(&calls, "re", sprite));
    EXPECT_TRUE(calls.events.empty());
    ASSERT_TRUE(FramesUntil([&] { return sprite->isSourceLoaded(); }));
    EXPECT_EQ(calls.events, (std::vector<std::string>{"loaded:re:20", "free:re"}));
    sprite->release();
}

TEST_F(UiSpriteTest, ReInitBeforeTheFirstFileArrivedShowsOnlyTheSecond) {
    files_["/res/b.png"] = Png(Solid(20, 20, kBlue), 20, 20);
    CCSpriteUI* sprite = CCSpriteUI::createWithResCSpriteLoader("/res/a.png", "main");
    sprite->retain();
    // No frame runs between the two inits, so neither request has been answered when the loop
    // starts.
    sprite->initWithResCspriteLoader("/res/b.png", "main");
    // Now the first file arrives too.
    files_["/res/a.png"] = Png(Solid(8, 8, kRed), 8, 8);
    std::vector<float> widths;
    // A fixed number of frames instead of stopping at the first success, so that a late arrival of
    // the abandoned file would still be seen.
    for (int i = 0; i < 200; ++i) {
        Serve();
        Frame();
        widths.push_back(sprite->getContentSize().width);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // 0 is the width before any picture and 20 is the second file's. An 8 in any frame would mean
    // the first file was shown.
    for (float w : widths) EXPECT_TRUE(w == 0.0f || w == 20.0f) << w;
    // Without this, a run in which nothing ever loaded would pass the loop above.
    EXPECT_EQ(widths.back(), 20.0f);
    sprite->release();
}

TEST_F(UiSpriteTest, ABatchNodeTakesTheFilesFirstTexture) {
    files_["/res/a.csprite"] = WriteFile(FixtureFile());
    CCSpriteBatchNodeUI* batch = CCSpriteBatchNodeUI::createWithResCSpriteLoader("/res/a.csprite", 16);
    batch->retain();
    EXPECT_EQ(batch->getTexture(), nullptr);
    ASSERT_TRUE(FramesUntil([&] { return batch->isSourceLoaded(); }));
    ASSERT_TRUE(batch->getTexture());
    // The fixture's images are 64 and 32 pixels wide, so 64 identifies the first.
    EXPECT_EQ(batch->getTexture()->getPixelsWide(), 64);
    EXPECT_EQ(CCSpriteBatchNodeUI::createWithResCSpriteLoader(nullptr, 4), nullptr);
    batch->release();
}

TEST_F(UiSpriteTest, AnActionDroppedWhileItsFileLoadsCancelsItsRequest) {
    files_["/res/a.csprite"] = WriteFile(FixtureFile());
    {
        // Neither action is retained or run, so the autorelease pool holds what keeps them alive.
        // The block ends the use of both pointers before the pool is drained.
        CCResSpriteAnimate* named = CCResSpriteAnimate::create("/res/a.csprite", "walk");
        CCResSpriteAnimate* whole = CCResSpriteAnimate::create("/res/a.csprite", "*");
        ASSERT_TRUE(named && whole);
        EXPECT_TRUE(named->isLoading());
        EXPECT_EQ(whole->getAnimName(), "default");
    }
    CCResCsprite* sprite = Sprite("/res/a.csprite");
    ASSERT_TRUE(sprite);
    EXPECT_EQ(sprite->LoadedListnerCount(), 1u);  // the whole-file one
    // Drains the pool directly instead of calling Frame(), so neither the decoder nor the manager
    // is updated and the count can fall only because the actions are destroyed.
    eng::AutoreleasePool::current().drain();      // both actions die unrun
    EXPECT_EQ(sprite->LoadedListnerCount(), 0u);
    // Declared before the loader, and so destroyed after it, because the listener writes here
    // through a raw pointer.
    Told told;
    CCResCspriteLoader keep("/res/a.csprite", new TellListener(&told), 65500);
    ASSERT_TRUE(FramesUntil([&] { return told.freed == 1; }));
    EXPECT_TRUE(told.ok);  // the load went on for the others
    // A null path or a null animation name gives no action at all, not one that fails later.
    EXPECT_EQ(CCResSpriteAnimate::create(nullptr, "walk"), nullptr);
    EXPECT_EQ(CCResSpriteAnimate::create("/res/a.csprite", nullptr), nullptr);
}

}  // namespace
}  // namespace spritetest
