// Systems made by name load their effect file through the resource service
// (stored compressed in a loose-file pack over the script root) and copy the
// template once it is parsed.
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

#include "particle/MyParticleSystem.h"
#include "particle/ParticleDataManager.h"
#include "particle/ParticleTechnique.h"
#include "resource/service_fixture.h"
#include "update/LoadingManager.h"

namespace {

using svctest::ServiceTest;

// The two techniques give a count that marks a finished parse: a system reports 0 before its
// template is copied in and 2 afterwards.
const char kSpark[] =
    "<ParticleSystem><Technique><render type=\"Billboard\"/><Emitter type=\"Point\"/></Technique>"
    "<Technique><render type=\"Billboard\"/><Emitter type=\"Box\"/></Technique></ParticleSystem>";

// Packs the text as a zlib stream. compressBound gives the largest size the result can have,
// compress then overwrites length with the size really used, and the resize cuts the unused tail
// off.
std::string Compressed(const std::string& plain) {
    uLongf length = compressBound(uLong(plain.size()));
    std::string out(length, '\0');
    compress(reinterpret_cast<Bytef*>(out.data()), &length, reinterpret_cast<const Bytef*>(plain.data()),
             uLong(plain.size()));
    out.resize(length);
    return out;
}

class ParticleTemplateTest : public ServiceTest {
protected:
    // The pack is added before the service starts. Its "res" prefix, the script root and the
    // folder that Put writes to must agree, so that the name "spark" leads to
    // res/effect/script/spark.xml.
    void SetUp() override {
        ServiceTest::SetUp();
        service_->AddRawFilePack("/res", "res");
        service_->Start();
        CCParticleDataManager::SharedParticleDataMgr()->SetScriptRootPath("res/effect/script");
    }
    // The pool is drained before the base fixture is torn down, so systems that tests left to the
    // pool are destroyed while the fixture is still in place.
    void TearDown() override {
        CCParticleDataManager::PurgeParticleDataMgr();
        eng::AutoreleasePool::current().drain();
        ServiceTest::TearDown();
    }
    void Put(const std::string& name, const std::string& bytes) {
        packtest::WriteBytes(root_ / ("res/effect/script/" + name), bytes);
    }
    // A system made by name, kept past the autorelease pool.
    CCMyParticleSystem* Make(const char* name) {
        // Create hands back an autoreleased system. The extra retain must be matched by one
        // release() in the test.
        CCMyParticleSystem* s = CCMyParticleSystem::Create(name, nullptr);
        s->retain();
        return s;
    }
    // This waits only for loading to end, which a failed load does too, so callers must check the
    // technique count to tell the two apart.
    bool PumpUntilLoaded(CCMyParticleSystem* s) {
        return PumpUntil([&] { return !s->IsLoading(); });
    }
};

TEST_F(ParticleTemplateTest, LoadsByNameAndSharesTheTemplate) {
    Put("spark.xml", Compressed(kSpark));
    CCMyParticleSystem* first = Make("spark");
    CCMyParticleSystem* second = Make("spark");
    // Nothing has been pumped yet, so a first load by name cannot have filled the system.
    EXPECT_EQ(first->GetNumTechniques(), 0);
    ASSERT_TRUE(PumpUntil([&] { return !first->IsLoading() && !second->IsLoading(); }));
    EXPECT_EQ(first->GetNumTechniques(), 2);
    EXPECT_EQ(second->GetNumTechniques(), 2);
    EXPECT_TRUE(first->IsLoadFinished());
    CCParticleDataManager* m = CCParticleDataManager::SharedParticleDataMgr();
    ASSERT_TRUE(m->IsParticleTemplateExist("spark"));
    // A cached template gives a loaded copy at once.
    CCMyParticleSystem* third = CCMyParticleSystem::Create("spark", nullptr);
    // There is no pump between Create and this check, so the copy must come from the cache. The
    // third system is not retained, so the pool alone owns it and it gets no release here.
    EXPECT_EQ(third->GetNumTechniques(), 2);
    first->release();
    second->release();

    // The loading manager's stop drops every template.
    CCLoadingManager::sharedLoadingManager()->Stop();
    EXPECT_EQ(m->TemplateCount(), 0u);
    CCLoadingManager::ReleaseShared();
}

TEST_F(ParticleTemplateTest, MissingOrUncompressedFilesLeaveTheSystemEmpty) {
    // This file exists but is not a zlib stream, and "spark" is not written at all. Both must end
    // in the same way, with an empty system and one error line.
    Put("plain.xml", kSpark);
    for (const char* name : {"spark", "plain"}) {
        packtest::LogCapture log;
        CCMyParticleSystem* s = Make(name);
        ASSERT_TRUE(PumpUntilLoaded(s)) << name;
        EXPECT_EQ(s->GetNumTechniques(), 0);
        EXPECT_EQ(log.Count({std::string("ParticleSystemLoader Can not find file ") + name}), 1u) << name;
        s->release();
    }
}

TEST_F(ParticleTemplateTest, ASystemReleasedWhileLoadingIsNeverWritten) {
    Put("spark.xml", Compressed(kSpark));
    CCMyParticleSystem* s = Make("spark");
    // This gives back Make's reference, which leaves the pool's as the last one. The drain then
    // destroys the system before any pump could deliver its file.
    s->release();
    eng::AutoreleasePool::current().drain();
    // The listener is freed once by the service and nothing reaches the dead system (ASan).
    PumpFor(50);
    EXPECT_FALSE(CCParticleDataManager::SharedParticleDataMgr()->IsParticleTemplateExist("spark"));
}

TEST_F(ParticleTemplateTest, ParticleWithFileReadsThePackCompressedOrPlain) {
    Put("packed.xml", Compressed(kSpark));
    Put("plain.xml", kSpark);
    for (const char* path : {"res/effect/script/packed.xml", "res/effect/script/plain.xml"}) {
        // Unlike loading by name, this takes a full path with its extension and returns a filled
        // system without pumping.
        CCMyParticleSystem* s = CCMyParticleSystem::ParticleWithFile(path, nullptr);
        ASSERT_TRUE(s) << path;
        EXPECT_EQ(s->GetNumTechniques(), 2);
        EXPECT_TRUE(s->IsCycle());
        EXPECT_NE(CCMyParticleSystem::ParticleWithFile(path, nullptr), s) << "a second call gives another system";
    }
    EXPECT_EQ(CCMyParticleSystem::ParticleWithFile("res/effect/../script/plain.xml", nullptr), nullptr);
    EXPECT_EQ(CCMyParticleSystem::ParticleWithFile("res/effect/script/none.xml", nullptr), nullptr);
}

}  // namespace
