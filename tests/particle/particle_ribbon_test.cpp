// Trails: setting limits, chains extended at whole segment lengths behind
// their particles, bounded rings, slots, fading out of dead particles,
// texture coordinates and colour fading, seen through the render queue.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "eng/MatrixStack.h"
#include "particle/MyParticleSystem.h"
#include "particle/Particle.h"
#include "particle/ParticleTechnique.h"
#include "particle/renderers/RibbonRenderer.h"
#include "render/LoaderGLTest.h"

namespace {

// Moves hand-made particles and draws after each move, so that the ribbon renderer extends one
// chain of elements per particle slot. The tests read the chains through the renderer's element
// queries and the finished strips through OnQueued, where each element contributes two vertices.
// Element 0 is the newest, next to the particle, and the last index is the oldest. The quota has
// to be set before drawing, because it creates the chains that particles are given. No emitter
// runs, so particles change only where a test writes to them.
class RibbonTest : public rendertest::LoaderGLTest {
protected:
    void SetUp() override {
        LoaderGLTest::SetUp();
        eng::MatrixStack::reset();
        system_ = CCMyParticleSystem::New("r");
        technique_ = system_->CreateTechnique();
        renderer_ = static_cast<CCRibbonParticleRenderer*>(technique_->CreateRender("RibbonTrail"));
        // The renderer is given its texture directly, as no texture attribute is set.
        renderer_->GetRenderBuffer()->setTexture(0, texture_, Rectangle{0, 0, 1, 1});
    }
    void TearDown() override {
        system_->release();
        LoaderGLTest::TearDown();
    }
    void OnQueued(RenderObject&, const RenderObjectState& s) override {
        const auto* v = static_cast<const eng::V3F_C4B_T2F*>(s.vertexData);
        // The vertices are copied so that they can be checked after the draw.
        queued_.push_back(std::vector<eng::V3F_C4B_T2F>(v, v + s.vertexCount));
    }
    CCParticle* Add(float x, float y) {
        // The list and the renderer work with pointers to the particle, so it is allocated on its
        // own and keeps its address when the vector grows.
        particles_.push_back(std::make_unique<CCParticle>());
        CCParticle* p = particles_.back().get();
        p->position = {x, y, 0};
        list_.PushBack(p);
        return p;
    }
    void Quota(int quota) { technique_->SetVisualParticleQuota(quota); }

    CCMyParticleSystem* system_ = nullptr;
    CCParticleTechnique* technique_ = nullptr;
    CCRibbonParticleRenderer* renderer_ = nullptr;
    std::vector<std::unique_ptr<CCParticle>> particles_;
    CCParticleList list_;
    std::vector<std::vector<eng::V3F_C4B_T2F>> queued_;
};

TEST_F(RibbonTest, SettingsAreClamped) {
    const struct {
        const char* name;
        const char* value;
        // One value lies above the range and one below, which pins both ends of 5 to 200.
        const char* reads;
    } cases[] = {{"ribbon_max_element", "300", "200"}, {"ribbon_max_element", "2", "5"}};
    for (const auto& c : cases) {
        renderer_->SetAttribute(c.name, c.value);
        std::string out;
        renderer_->GetAttributeText(c.name, out);
        EXPECT_EQ(out, c.reads) << c.name << " " << c.value;
    }
    renderer_->SetAttribute("ribbon_length", "10");
    std::string out;
    renderer_->GetAttributeText("ribbon_length", out);
    // Compared as a number, so the way the attribute is formatted as text does not matter.
    EXPECT_EQ(std::stof(out), 32.f);
}

TEST_F(RibbonTest, MovingOwnerAddsElementsAtSegmentLengths) {
    Quota(1);
    CCParticle* p = Add(0, 0);
    renderer_->Draw(list_);
    // The first draw only starts the chain with one element at the owner's position.
    EXPECT_EQ(renderer_->GetElementCount(0), 1);
    p->position = {6, 0, 0};
    renderer_->Draw(list_);
    ASSERT_EQ(renderer_->GetElementCount(0), 2) << "6 units at segments of 2.56 add one element";
    // Elements are placed whole segments back from the owner: one at 6 - 2.56 = 3.44. The next
    // would be at 0.88, less than a segment from the first element at 0, and is not added.
    EXPECT_NEAR(renderer_->GetElementPosition(0, 0).x, 6 - 2.56f, 1e-4);
    ASSERT_EQ(queued_.size(), 1u) << "a chain of one element draws nothing";
    // Two elements with two vertices each.
    EXPECT_EQ(queued_[0].size(), 4u);

    // A full chain drops its oldest element.
    renderer_->SetAttribute("ribbon_max_element", "5");
    renderer_->Draw(list_);  // rebuilt: empty chains, the owner adds one
    // The steps of 100 units take the owner to x = 2006 and offer far more elements than a chain
    // of five can hold.
    for (int i = 1; i <= 20; ++i) {
        p->position = {6 + 100.f * i, 0, 0};
        renderer_->Draw(list_);
        EXPECT_LE(renderer_->GetElementCount(0), 5);
    }
    EXPECT_EQ(renderer_->GetElementCount(0), 5);
    // Index 4 is the oldest element left; being past 1000, it shows that the ring overwrote the
    // early ones and did not refuse new ones.
    EXPECT_GT(renderer_->GetElementPosition(0, 4).x, 1000) << "the oldest elements went";
}

TEST_F(RibbonTest, CircularMotionStaysWithinTwiceMaxElementsVertices) {
    // The owner covers about 300 units per second, which is 10 units or nearly four segments per
    // draw at 1/30 s, but only 2.5 units, just under one 2.56 segment, at 1/120 s. The bound must
    // hold for both.
    for (const float dt : {1 / 30.f, 1 / 120.f}) {
        Quota(1);
        // Both time steps share one fixture, so chains, particles and list are emptied to give the
        // second pass a fresh start.
        renderer_->ResetData();
        particles_.clear();
        list_ = CCParticleList();
        CCParticle* p = Add(100, 0);
        for (float t = 0; t < 5; t += dt) {
            p->position = {100 * std::cos(t * 3), 100 * std::sin(t * 3), 0};
            queued_.clear();
            renderer_->Draw(list_);
            // The first draw leaves a single element and queues nothing, so there may be no strip
            // to measure.
            if (!queued_.empty()) {
                EXPECT_LE(static_cast<int>(queued_[0].size()), 2 * 50) << "dt " << dt;
            }
        }
    }
}

TEST_F(RibbonTest, SixtyParticlesGetFiftyTrails) {
    Quota(60);
    EXPECT_EQ(renderer_->GetChainCount(), 50);
    for (int i = 0; i < 60; ++i) Add(static_cast<float>(i), 0);
    renderer_->Draw(list_);
    int withSlot = 0;
    for (auto& p : particles_) withSlot += p->rendererSlot >= 0;
    // The ten particles without a chain keep a negative slot and are simply drawn without a trail.
    EXPECT_EQ(withSlot, 50);
}

TEST_F(RibbonTest, DeadParticleFadesFromTheTail) {
    Quota(1);
    renderer_->SetAttribute("ribbon_max_element", "10");
    CCParticle* p = Add(0, 0);
    for (int i = 0; i < 10; ++i) {
        p->position = {30.f * i, 0, 0};
        renderer_->Draw(list_);
    }
    ASSERT_EQ(renderer_->GetElementCount(0), 10);
    // Fading counts on from zero into negative time, so the particle is put at the moment of its
    // death first.
    p->timeToLive = 0;
    int before = renderer_->GetElementCount(0);
    EXPECT_TRUE(renderer_->FadeOutParticle(p, 0.1f));
    EXPECT_EQ(renderer_->GetElementCount(0), before - 3) << "floor(10 x 0.1 / 0.3) elements";
    EXPECT_TRUE(renderer_->FadeOutParticle(p, 0.1f));
    EXPECT_TRUE(renderer_->FadeOutParticle(p, 0.1f));
    // Three steps of 0.1 s remove three elements each: 10, 7, 4, 1. The last one stays until the
    // particle expires.
    EXPECT_EQ(renderer_->GetElementCount(0), 1) << "never below one element";
    // The three steps brought the time to live to about -0.3, and another 0.01 takes it past the
    // limit. False tells the caller that the fade is over.
    EXPECT_FALSE(renderer_->FadeOutParticle(p, 0.01f)) << "time to live below -0.3";
    // Expiry frees the slot and empties the chain, so the next particle to get it does not inherit
    // an old trail.
    renderer_->ParticleExpired(p);
    EXPECT_EQ(p->rendererSlot, -1);
    EXPECT_EQ(renderer_->GetElementCount(0), 0);
}

TEST_F(RibbonTest, TextureCoordinatesAndFading) {
    // Change values are per second and are subtracted: red loses 0.5 and the width 60 units each
    // second, while the other channels stay as they are.
    renderer_->SetAttribute("ribbon_change_color", "0.5 0 0 0");
    renderer_->SetAttribute("ribbon_change_width", "60");
    Quota(1);
    CCParticle* p = Add(0, 0);
    renderer_->Draw(list_);
    p->position = {0, 2.56f * 3, 0};  // two new elements: three in all
    for (const int dir : {0, 1}) {
        renderer_->SetAttribute("ribbon_uv_dir", std::to_string(dir).c_str());
        queued_.clear();
        renderer_->Draw(list_);
        ASSERT_EQ(queued_.size(), 1u);
        const auto& v = queued_[0];
        ASSERT_EQ(v.size(), 6u);
        // Head t = 0, tail t = 1; pair A then pair B per element.
        const float across[2] = {0, 1};
        for (int k = 0; k < 3; ++k) {
            // Three elements give 0, 0.5 and 1 along the trail.
            const float t = k / 2.f;
            for (int side = 0; side < 2; ++side) {
                const eng::V3F_C4B_T2F& vertex = v[k * 2 + side];
                // Direction 0 runs u across the ribbon and v along it; direction 1 swaps the two.
                EXPECT_NEAR(dir == 0 ? vertex.u : vertex.v, across[side], 1e-5) << dir << " " << k;
                EXPECT_NEAR(dir == 0 ? vertex.v : vertex.u, t, 1e-5) << dir << " " << k;
            }
        }
    }
    // Two draws of the technique's time step faded every element.
    const float dt = technique_->GetLastTimeStep();
    // Vertex 4 opens the third pair, which belongs to the oldest element. That element was made by
    // the draw before the loop, so both draws inside the loop have faded it.
    const eng::V3F_C4B_T2F& tail = queued_[0][4];
    // With a step of 0.1 s, for example, red would be 1 - 0.5 x 0.1 x 2 = 0.9, or 229 after
    // truncation.
    EXPECT_EQ(tail.r, static_cast<uint8_t>((1 - 0.5f * dt * 2) * 255));
    EXPECT_EQ(tail.g, 255);
    const float width = std::hypot(queued_[0][5].x - queued_[0][4].x, queued_[0][5].y - queued_[0][4].y);
    // The ribbon starts 16 wide; the same step of 0.1 s would leave 16 - 60 x 0.1 x 2 = 4. The
    // distance between the pair's two vertices is this width because the matrices were reset in
    // SetUp.
    EXPECT_NEAR(width, 16 - 60 * dt * 2, 1e-3);
}

}  // namespace
