#pragma once
// A 960 x 640 headless frame with a running plain scene stepped by the frame
// driver on a virtual clock, and the pieces the effect tests share: a black
// layer, a 16 x 16 sprite at (480, 320), and the capture of the scene.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "eng/Clock.h"
#include "eng/FrameDriver.h"
#include "eng/Node.h"
#include "eng/Sprite.h"
#include "eng/SpriteBatchNode.h"
#include "text/TextTestSupport.h"

namespace efftest {

using rendertest::Rgba;

class EffectFrameTest : public texttest::TextFrameTest {
protected:
    void SetUp() override {
        TextFrameTest::SetUp();
        eng::Clock::set(&clock);
        driver = eng::FrameDriver::shared();
        scene = eng::Scene::create();
        driver->runWithScene(scene);
        scene->addChild(eng::ColorLayer::create(eng::Color4B{0, 0, 0, 255}, 960, 640));
        driver->mainLoop();
    }
    void TearDown() override {
        eng::FrameDriver::destroy();
        eng::Clock::set(nullptr);
        TextFrameTest::TearDown();
    }
    // One main loop of dt seconds (a whole number of microseconds).
    void Frame(double dt = 0.02) {
        clock.advanceMicros(static_cast<uint64_t>(dt * 1e6 + 0.5));
        driver->mainLoop();
    }
    // A sprite of one colour on the stage at (480, 320), anchored at its centre.
    eng::Sprite* OnStage(Rgba colour = Rgba{255, 255, 255, 255}, int size = 16) {
        eng::Sprite* sprite =
            eng::Sprite::createWithTexture(rendertest::SolidTexture(size, size, colour, "effect_solid"));
        sprite->setPosition(480, 320);
        scene->addChild(sprite);
        return sprite;
    }
    std::vector<uint8_t> CaptureScene() { return Capture({scene}); }
    // The children of node that are not in before.
    static std::vector<eng::Node*> NewChildren(eng::Node* node, const std::vector<eng::Node*>& before) {
        std::vector<eng::Node*> fresh;
        for (eng::Node* child : node->getChildren()) {
            if (std::find(before.begin(), before.end(), child) == before.end()) fresh.push_back(child);
        }
        return fresh;
    }

    eng::ManualClock clock;
    eng::FrameDriver* driver = nullptr;
    eng::Scene* scene = nullptr;
};

// Within 3 a channel (alpha not compared).
inline bool Looks(const Rgba& got, const Rgba& want) {
    return std::abs(got.r - want.r) <= 3 && std::abs(got.g - want.g) <= 3 && std::abs(got.b - want.b) <= 3;
}

}  // namespace efftest
