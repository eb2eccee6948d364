/*
 * Checks the lifetime rules that other engine objects build on: reference counts, the map of live
 * objects by id, the notice to the script engine on destruction, and the per-thread autorelease
 * pool. Objects report their death through a flag or are looked up by id, because a deleted object
 * cannot be asked. The pool and the script engine pointer outlast a single test, so tests empty
 * the one before measuring it and reset the other after use.
 */
#include <gtest/gtest.h>

#include <thread>

#include "eng/Ref.h"
#include "eng/ScriptEngineProtocol.h"

namespace eng {
namespace {

struct Probe : Ref {
    explicit Probe(bool* died) : died(died) {}
    // Writes through the pointer given at construction, so the flag must outlive the probe.
    ~Probe() override { *died = true; }
    bool* died;
};

TEST(Ref, ReleaseToZeroDeletesAndRetainKeepsAlive) {
    bool died = false;
    auto* probe = new Probe(&died);
    EXPECT_EQ(probe->retainCount(), 1u);
    probe->retain();
    probe->release();
    EXPECT_FALSE(died);
    EXPECT_EQ(probe->retainCount(), 1u);
    probe->release();
    EXPECT_TRUE(died);
}

TEST(Ref, IdsAreNeverReusedEvenWhenAddressesAre) {
    // Counts are compared with this baseline, not with zero, since other objects may already be
    // alive in the process.
    const size_t liveBefore = Ref::liveCount();
    auto* first = new Ref();
    const uint64_t firstId = first->objectId();
    EXPECT_EQ(Ref::findLive(firstId), first);
    EXPECT_EQ(Ref::liveCount(), liveBefore + 1);
    first->release();
    EXPECT_EQ(Ref::findLive(firstId), nullptr);
    EXPECT_FALSE(Ref::isLive(firstId));

    // Allocate until the allocator hands back an address (or give up): the id must differ anyway.
    for (int i = 0; i < 64; ++i) {
        auto* next = new Ref();
        // Ids grow with each allocation, so a stale id cannot come to name a newer object that
        // happens to sit at the old address.
        EXPECT_GT(next->objectId(), firstId);
        EXPECT_EQ(Ref::findLive(next->objectId()), next);
        EXPECT_EQ(Ref::findLive(firstId), nullptr);
        next->release();
    }
    EXPECT_EQ(Ref::liveCount(), liveBefore);
}

struct ForgetfulEngine : ScriptEngineProtocol {
    void removeScriptObjectByCCObject(Ref* object) override {
        forgotten.push_back(object);
        // Called from inside the object's destructor; the id must still resolve here so that the
        // engine can find what it has to forget.
        stillLiveWhenForgotten = Ref::isLive(object->objectId());
    }
    void removeScriptHandler(int) override {}
    int executeString(const char*) override { return 0; }
    int executeScriptFile(const char*) override { return 0; }
    int executeGlobalFunction(const char*) override { return 0; }
    std::vector<Ref*> forgotten;
    bool stillLiveWhenForgotten = false;
};

TEST(Ref, DestructorTellsTheScriptEngineBeforeLeavingTheLiveMap) {
    ForgetfulEngine engine;
    ScriptEngineManager::setScriptEngine(&engine);
    auto* object = new Ref();
    object->release();
    // The engine lives on this stack frame, so it is detached before the assertions, one of which
    // can return early. Otherwise a later object's death would call a dead engine.
    ScriptEngineManager::setScriptEngine(nullptr);
    ASSERT_EQ(engine.forgotten.size(), 1u);
    EXPECT_EQ(engine.forgotten[0], object);
    EXPECT_TRUE(engine.stillLiveWhenForgotten);
}

TEST(AutoreleasePool, DrainReleasesEachEntryOnce) {
    // Empties what earlier tests left on this thread, or the size check of 1 below would not hold.
    AutoreleasePool::current().drain();
    bool died = false;
    auto* probe = new Probe(&died);
    probe->retain();  // count 2: one for us, one for the pool
    probe->autorelease();
    EXPECT_EQ(AutoreleasePool::current().size(), 1u);
    AutoreleasePool::current().drain();
    EXPECT_FALSE(died);
    EXPECT_EQ(probe->retainCount(), 1u);
    AutoreleasePool::current().drain();  // nothing left to release
    EXPECT_FALSE(died);
    probe->release();
    EXPECT_TRUE(died);
}

struct Spawner : Ref {
    // Runs while the pool is draining, so the new object joins the pool in the middle of that
    // drain. The id pointer must be set before the spawner dies.
    ~Spawner() override {
        auto* child = new Ref();
        *spawnedId = child->objectId();
        child->autorelease();
    }
    uint64_t* spawnedId;
};

TEST(AutoreleasePool, ObjectsAutoreleasedDuringDrainWaitForTheNextDrain) {
    AutoreleasePool::current().drain();
    uint64_t spawnedId = 0;
    auto* spawner = new Spawner();
    spawner->spawnedId = &spawnedId;
    spawner->autorelease();
    AutoreleasePool::current().drain();
    // Zero means the destructor never ran, as no object has been given that id.
    ASSERT_NE(spawnedId, 0u);
    EXPECT_TRUE(Ref::isLive(spawnedId));
    EXPECT_EQ(AutoreleasePool::current().size(), 1u);
    AutoreleasePool::current().drain();
    EXPECT_FALSE(Ref::isLive(spawnedId));
}

TEST(AutoreleasePool, EachThreadHasItsOwnPoolReleasedWhenTheThreadEnds) {
    AutoreleasePool::current().drain();
    uint64_t workerObject = 0;
    // Receives the size of the worker's own pool, read inside the worker. The starting 99 cannot
    // be mistaken for the expected 1.
    size_t mainPoolSizeSeen = 99;
    std::thread worker([&] {
        workerObject = (new Ref())->autorelease()->objectId();
        mainPoolSizeSeen = AutoreleasePool::current().size();
    });
    // Joining also waits for the worker's thread-local cleanup, which is what releases the object
    // checked below.
    worker.join();
    EXPECT_EQ(mainPoolSizeSeen, 1u);
    EXPECT_EQ(AutoreleasePool::current().size(), 0u);
    EXPECT_FALSE(Ref::isLive(workerObject));
}

}  // namespace
}  // namespace eng
