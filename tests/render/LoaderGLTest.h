#pragma once
// A headless view with a fake resource loader, a manual engine clock and a
// white texture, for tests of drawables that load what they show and are
// seen through the render queue's observer.
#include "RenderTestSupport.h"
#include "eng/Clock.h"
#include "render/RenderQueue.h"
#include "resource/resobj_support.h"

namespace rendertest {

class LoaderGLTest : public GLTest {
protected:
    explicit LoaderGLTest(int width = 64, int height = 64) : GLTest(width, height) {}
    void SetUp() override {
        GLTest::SetUp();
        eng::Clock::set(&clock_);
        ResObj::SetLoader(&loader_);
        texture_ = SolidTexture(2, 2, {255, 255, 255, 255}, "white.png");
        texture_->retain();
        RenderQueue::Instance()->setQueueObserver(
            [this](RenderObject& object, const RenderObjectState& state) { OnQueued(object, state); });
    }
    void TearDown() override {
        RenderQueue::Instance()->setQueueObserver({});
        RenderQueue::Instance()->flushTasks();
        eng::AutoreleasePool::current().drain();
        ReleaseManagers();
        loader_.Pump();
        loader_.DropAll();
        ResObj::SetLoader(nullptr);
        texture_->release();
        eng::Clock::set(nullptr);
        GLTest::TearDown();
    }
    // Every object the queue takes.
    virtual void OnQueued(RenderObject& object, const RenderObjectState& state) = 0;
    // Lets go of the resource managers the test made (before the loader stops).
    virtual void ReleaseManagers() {}

    eng::ManualClock clock_;
    resobjtest::FakeLoader loader_;
    eng::Texture2D* texture_ = nullptr;
};

}  // namespace rendertest
