#pragma once
// A 960 x 640 frame whose frame driver runs the real texture decoder and
// packed-sprite manager, with resource requests answered by the test from
// named files (a manual engine clock, so delayed releases follow the test).
#include <map>
#include <string>

#include "app/GameSceneSupport.h"
#include "eng/Clock.h"
#include "resource/resobj_support.h"
#include "sprite/CCResCspriteManager.h"
#include "sprite/sprite_support.h"

namespace worldtest {

class PackedSpriteFrameTest : public scenetest::FrameTest {
protected:
    void SetUp() override {
        eng::Clock::set(&clock_);
        ResObj::SetLoader(&loader_);
        FrameTest::SetUp();  // the frame driver's services: the decoder and the packed-sprite manager
    }
    void TearDown() override {
        if (CCResCspriteManager* manager = CCResCspriteManager::Existing()) manager->DestroyAll();
        eng::AutoreleasePool::current().drain();
        loader_.Pump();
        loader_.DropAll();
        FrameTest::TearDown();
        ResObj::SetLoader(nullptr);
        eng::Clock::set(nullptr);
    }
    // Answers every live request from files_ (others: not found).
    void Serve() { spritetest::ServeFiles(loader_, files_); }
    eng::ManualClock clock_;
    resobjtest::FakeLoader loader_;
    std::map<std::string, spritetest::Bytes> files_;
};

}  // namespace worldtest
