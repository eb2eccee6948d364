// Embedded systems: at most 20 per technique, never an effect the owner is
// embedded in, nesting cut two levels below the top system, and one system
// started, placed and stopped per visual particle.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "eng/Clock.h"
#include "particle/MyParticleSystem.h"
#include "particle/Particle.h"
#include "particle/ParticleDataManager.h"
#include "particle/ParticleTechnique.h"
#include "particle/renderers/EmittedPSRenderer.h"
#include "render/RenderTestSupport.h"

namespace {

// Registers small templates in memory and checks how many child systems an embedding renderer
// creates and how a child follows its particle. Templates go into the shared data manager by name,
// Make creates a system from one of them, and RendererOf reaches the renderer of its first
// technique, from which the tests walk down the nesting. Each child template has to be registered
// before Make, because the embedded systems already exist when it returns. The manual clock is
// never advanced, so elapsed times stay predictable.
std::string Embedding(const std::string& child, int quota = 20) {
    return "<ParticleSystem><Technique><particle_quota>" + std::to_string(quota) +
           "</particle_quota><render type=\"EmittedPS\"><ps_template>" + child +
           "</ps_template></render></Technique></ParticleSystem>";
}

class EmbeddedTest : public ::testing::Test {
protected:
    void SetUp() override { eng::Clock::set(&clock_); }
    // The pool is drained while the data manager and the clock are still in place, and the clock
    // pointer is cleared before the clock_ member it refers to is destroyed.
    void TearDown() override {
        eng::AutoreleasePool::current().drain();
        CCParticleDataManager::PurgeParticleDataMgr();
        eng::Clock::set(nullptr);
    }
    void Template(const std::string& name, const std::string& xml) {
        ASSERT_NE(CCParticleDataManager::SharedParticleDataMgr()->ParseScriptWithData(xml.data(), xml.size(),
                                                                                       name.c_str()),
                  nullptr);
    }
    // The cast is unchecked, so this holds only for systems whose first technique uses the
    // EmittedPS renderer, not for the Billboard leaves.
    static CCEmittedPSParticleRenderer* RendererOf(CCMyParticleSystem* system) {
        return static_cast<CCEmittedPSParticleRenderer*>(system->GetTechnique(0)->GetRender());
    }
    CCMyParticleSystem* Make(const char* name) {
        CCMyParticleSystem* system = CCMyParticleSystem::Create(name, nullptr);
        // The extra reference keeps the system alive when TearDown drains the autorelease pool;
        // the fixture's destructor, which gtest runs after TearDown, gives it back.
        system->retain();
        made_.push_back(system);
        return system;
    }
    ~EmbeddedTest() override {
        for (CCMyParticleSystem* s : made_) s->release();
    }

    eng::ManualClock clock_;
    std::vector<CCMyParticleSystem*> made_;
};

TEST_F(EmbeddedTest, QuotaIsCutToTwenty) {
    Template("spark", "<ParticleSystem><Technique><render type=\"Billboard\"/></Technique></ParticleSystem>");
    Template("fountain", Embedding("spark", 50));
    CCMyParticleSystem* a = Make("fountain");
    EXPECT_EQ(RendererOf(a)->GetEmbeddedCount(), 20);
    for (int i = 0; i < 20; ++i) {
        CCMyParticleSystem* s = RendererOf(a)->GetEmbeddedSystem(i);
        EXPECT_FALSE(s->isVisible());
        EXPECT_FALSE(s->IsPlaying());
    }
}

TEST_F(EmbeddedTest, AnEffectNeverEmbedsItselfOrItsOwners) {
    Template("self", Embedding("self"));
    // The system being built counts as its own owner here, so even the direct case of a template
    // naming itself creates no children.
    EXPECT_EQ(RendererOf(Make("self"))->GetEmbeddedCount(), 0);
    Template("A", Embedding("B"));
    Template("B", Embedding("A"));
    CCMyParticleSystem* a = Make("A");
    ASSERT_EQ(RendererOf(a)->GetEmbeddedCount(), 20);
    // A holds twenty B systems, but each B would embed A again, which is already above it, so the
    // chain ends there with a count of 0.
    for (int i = 0; i < 20; ++i) EXPECT_EQ(RendererOf(RendererOf(a)->GetEmbeddedSystem(i))->GetEmbeddedCount(), 0);
}

TEST_F(EmbeddedTest, NestingStopsTwoLevelsBelowTheTop) {
    Template("D", "<ParticleSystem><Technique><render type=\"Billboard\"/></Technique></ParticleSystem>");
    Template("C", Embedding("D"));
    Template("B", Embedding("C"));
    Template("A", Embedding("B"));
    // The capture has to exist before Make, because the warnings counted below are logged while
    // the tree is being built.
    rendertest::LogCapture log;
    CCMyParticleSystem* a = Make("A");
    ASSERT_EQ(RendererOf(a)->GetEmbeddedCount(), 20);
    int c = 0;
    for (int i = 0; i < 20; ++i) {
        CCMyParticleSystem* b = RendererOf(a)->GetEmbeddedSystem(i);
        ASSERT_EQ(RendererOf(b)->GetEmbeddedCount(), 20);
        for (int j = 0; j < 20; ++j, ++c)
            EXPECT_EQ(RendererOf(RendererOf(b)->GetEmbeddedSystem(j))->GetEmbeddedCount(), 0);
    }
    EXPECT_EQ(c, 400);
    // A holds 20 B systems and each of those holds 20 C systems, which makes 400; each C is
    // refused its D children and accounts for one warning.
    EXPECT_EQ(log.Lines("Warning", "CCEmittedPSParticleRenderer").size(), 400u);
}

TEST_F(EmbeddedTest, EachParticleStartsAndPlacesOneSystem) {
    Template("spark", "<ParticleSystem><Technique><render type=\"Billboard\"/></Technique></ParticleSystem>");
    Template("fountain", Embedding("spark", 2));
    CCMyParticleSystem* a = Make("fountain");
    CCEmittedPSParticleRenderer* r = RendererOf(a);
    CCParticle p;
    p.position = {10, 20, 0};
    CCParticleList list;
    list.PushBack(&p);
    r->Draw(list);
    ASSERT_EQ(p.rendererSlot, 0);
    CCMyParticleSystem* s = r->GetEmbeddedSystem(0);
    EXPECT_TRUE(s->isVisible());
    EXPECT_TRUE(s->IsPlaying());
    EXPECT_EQ(s->GetElapsed(), 0);
    const eng::Mat4 w = a->GetTechnique(0)->GetWorldTransform();
    // In local space the particle's position is relative to the technique and needs its world
    // transform; otherwise it is already a world position. The system must land on the result,
    // read from the translation elements m[12] and m[13].
    const CCVec3 at = a->GetTechnique(0)->IsLocalSpace() ? TransformPoint(w, p.position) : p.position;
    EXPECT_FLOAT_EQ(s->GetWorldTransform().m[12], at.x);
    EXPECT_FLOAT_EQ(s->GetWorldTransform().m[13], at.y);
    EXPECT_FALSE(r->GetEmbeddedSystem(1)->isVisible()) << "one system per particle";
    // Expiry hides and stops the system and resets the particle's slot to -1.
    r->ParticleExpired(&p);
    EXPECT_FALSE(s->isVisible());
    EXPECT_FALSE(s->IsPlaying());
    EXPECT_EQ(p.rendererSlot, -1);
    list.Remove(&p);
}

}  // namespace
