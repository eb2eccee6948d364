// Releasing shared resource objects after their last user let go: the timed
// window on the engine clock, users who come back, the policies, the per-frame
// throttle, the pool's releases and the over-release contract.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "pack/PackTestSupport.h"
#include "resobj_support.h"

namespace resobjtest {
namespace {

class ResObjRelease : public ResObjFixture {
protected:
    // Asks by handle, because an object pointer may be dangling once the release has been made.
    bool Cached(uint32_t handle) { return manager_.GetByHandle(handle) != nullptr; }
    // Runs frames step_ms apart until the clock reaches until_ms.
    void RunUntil(uint64_t until_ms, uint64_t step_ms) {
        // Each step is followed by a frame, since releases happen only in an update. The clock can
        // overshoot by less than one step: 6001 ms in steps of 50 stops at 6050.
        while (NowMs() < until_ms) {
            AdvanceMs(step_ms);
            Frame();
        }
    }
};

TEST_F(ResObjRelease, UnloadedBetweenFiveAndSixSecondsAfterTheLastUserLeft) {
    std::map<uint32_t, TestResObj*> held;
    for (int i = 0; i < 40; ++i) {
        TestResObj* obj = LoadHeld("/obj/" + std::to_string(i) + ".dat");
        held[obj->GetHandle()] = obj;
    }
    const uint64_t let_go = NowMs();
    // All forty are let go at the same clock reading, so any difference in their unload times
    // comes from the release queue. From here on only the handles may be used.
    for (auto& [handle, obj] : held) obj->release();

    std::map<uint32_t, uint64_t> unloaded_at;
    // The limit of 7000 ms lies beyond the latest allowed time, so an object that never goes ends
    // the loop and is reported by the check on the size.
    while (unloaded_at.size() < held.size() && NowMs() < let_go + 7000) {
        // Steps of one millisecond make the recorded time the exact one, with no rounding to allow
        // for in the bounds below.
        AdvanceMs(1);
        Frame();
        for (auto& [handle, obj] : held)
            if (!unloaded_at.count(handle) && !Cached(handle)) unloaded_at[handle] = NowMs();
    }
    ASSERT_EQ(unloaded_at.size(), held.size());
    std::set<uint64_t> distinct;
    for (auto& [handle, at] : unloaded_at) {
        EXPECT_GE(at, let_go + 5000) << "handle " << handle;
        EXPECT_LE(at, let_go + 6000) << "handle " << handle;
        distinct.insert(at);
    }
    EXPECT_GT(distinct.size(), 1u) << "objects let go together all unloaded in one frame";
}

TEST_F(ResObjRelease, AUserWhoComesBackKeepsTheObject) {
    TestResObj* kept = LoadHeld("/kept.dat");
    TestResObj* again = LoadHeld("/again.dat");
    const uint32_t again_handle = again->GetHandle();
    // Times from t0: both let go at 0, "again" taken back at 1000 and let go at 3000, "kept" taken
    // back at 4000. All of that happens before 5000, the earliest time the first schedules can
    // fall due.
    const uint64_t t0 = NowMs();
    kept->release();
    again->release();

    RunUntil(t0 + 1000, 10);
    again->retain();
    RunUntil(t0 + 3000, 10);
    again->release();  // its first schedule is stale from now on
    RunUntil(t0 + 4000, 10);
    kept->retain();

    // At 7990 the first schedule of "again" is long past its latest time of 6000, while the
    // second, made at 3000, cannot fall due before 8000.
    RunUntil(t0 + 7990, 10);
    EXPECT_TRUE(Cached(again_handle)) << "released by the schedule its user came back from";
    EXPECT_TRUE(again->IsOk());
    while (Cached(again_handle) && NowMs() < t0 + 10000) {
        AdvanceMs(10);
        Frame();
    }
    EXPECT_FALSE(Cached(again_handle));
    EXPECT_GE(NowMs(), t0 + 8000);
    // The window of the second schedule ends at 3000 + 6000 = 9000; the extra 10 is one step of
    // the loop.
    EXPECT_LE(NowMs(), t0 + 9010);

    RunUntil(t0 + 20000, 100);
    EXPECT_TRUE(kept->IsOk());
    EXPECT_EQ(kept->depresents, 0);
    kept->release();
}

TEST_F(ResObjRelease, PoliciesDecideWhenAnObjectGoes) {
    struct Case {
        int32_t policy;
        bool cached_after_next_frame;
        bool cached_after_an_hour;
    };
    for (const Case& c : {Case{RES_RELEASE_FAST, false, false}, Case{RES_RELEASE_TIMED, true, false},
                          Case{RES_RELEASE_NEVER, true, true}}) {
        manager_.policy = c.policy;
        TestResObj* obj = LoadHeld("/policy" + std::to_string(c.policy) + ".dat");
        const uint32_t handle = obj->GetHandle();
        obj->release();
        Frame();
        EXPECT_EQ(Cached(handle), c.cached_after_next_frame) << "policy " << c.policy;
        // An hour in steps of a second is 3600 frames, far more than the timed window needs, so an
        // object still cached afterwards is not merely late.
        RunUntil(NowMs() + 3600 * 1000, 1000);
        EXPECT_EQ(Cached(handle), c.cached_after_an_hour) << "policy " << c.policy;
    }
    // A fast release skips an object whose user came back before the update.
    manager_.policy = RES_RELEASE_FAST;
    TestResObj* obj = LoadHeld("/fast-back.dat");
    obj->release();
    // Scheduling a release does not decide it. The update looks again at whether anyone holds the
    // object, so a retain made before the next frame is enough.
    obj->retain();
    Frame();
    EXPECT_TRUE(Cached(obj->GetHandle()));
    EXPECT_TRUE(obj->IsOk());
    obj->release();
}

TEST_F(ResObjRelease, ThrottleReleasesAtMostSixPerFrame) {
    struct Case {
        int32_t delay_mem;
        std::vector<size_t> cached_after_each_frame;
    };
    // With the throttle on, 20 due objects go 6, 6, 6 and 2 at a time, leaving 14, 8, 2 and 0.
    // With 0 there is no limit and one frame takes them all.
    for (const Case& c : {Case{1, {14, 8, 2, 0}}, Case{0, {0}}}) {
        manager_.SetDelayMem(c.delay_mem);
        std::vector<uint32_t> handles;
        for (int i = 0; i < 20; ++i) {
            // The setting is part of the name, so the second case does not meet objects of the
            // first.
            TestResObj* obj = LoadHeld("/t" + std::to_string(c.delay_mem) + "/" + std::to_string(i));
            handles.push_back(obj->GetHandle());
            obj->release();
        }
        AdvanceMs(7000);  // every one is due
        for (size_t expected : c.cached_after_each_frame) {
            Frame();
            size_t cached = 0;
            for (uint32_t handle : handles) cached += Cached(handle);
            EXPECT_EQ(cached, expected) << "delay mem " << c.delay_mem;
        }
    }
}

// The pool's release is a user's release: an object created for a load and never
// retained is scheduled once the pool drains, one retained before stays.
TEST_F(ResObjRelease, TheAutoreleasePoolSchedulesObjectsNobodyRetained) {
    ResObj* unheld = nullptr;
    ResObj* held = nullptr;
    manager_.AsyncLoad("/unheld.dat", nullptr, &unheld);
    manager_.AsyncLoad("/held.dat", nullptr, &held);
    // Must come before the Frame() below, in which the pool drains. Otherwise this object would be
    // scheduled like the other one.
    held->retain();
    loader_.CompleteAll();
    const uint32_t unheld_handle = unheld->GetHandle();
    Frame();
    EXPECT_TRUE(Cached(unheld_handle));
    // One entry, for the object nobody retained. The pool's release of the held one was not its
    // last user leaving.
    EXPECT_EQ(manager_.ReleaseQueue().TimedCount(), 1u);
    RunUntil(NowMs() + 6001, 50);
    EXPECT_FALSE(Cached(unheld_handle));
    EXPECT_TRUE(Cached(held->GetHandle()));
    held->release();
}

// A user who gives back a reference it never had must not take the manager's.
TEST_F(ResObjRelease, OverReleaseIsLoggedAndTreatedAsTheLastUserLeaving) {
    packtest::LogCapture log;
    TestResObj* obj = LoadHeld("/over.dat");
    const uint32_t handle = obj->GetHandle();
    obj->release();
    // The one reference left is the manager's own, which keeps the object cached while its release
    // is pending.
    ASSERT_EQ(obj->retainCount(), 1u);
    const size_t scheduled = manager_.ReleaseQueue().TimedCount();

    obj->release();
    EXPECT_EQ(obj->retainCount(), 1u);
    EXPECT_TRUE(Cached(handle));
    // The extra release is scheduled as well, so two entries now name one object. The first to
    // fall due takes it, and the other must then find nothing to do.
    EXPECT_EQ(manager_.ReleaseQueue().TimedCount(), scheduled + 1);
    RunUntil(NowMs() + 6001, 50);
    EXPECT_FALSE(Cached(handle));
    EXPECT_EQ(log.Count({"assertion failed:(0) ResObj::release error /over.dat"}), 1u);
}

TEST_F(ResObjRelease, EmbeddedObjectsAreDepresentedNotUnloadedWhenReleased) {
    packtest::LogCapture log;
    std::vector<std::string> trail;
    // A static pointer to a local vector, so it has to be reset before this test returns. It is
    // reset only after the object is destroyed, because the destruction is recorded too.
    TestResObj::trail = &trail;
    ResObj* obj = manager_.Create("/embedded.png");
    obj->retain();
    obj->SetAsEmbeded("px", 2);
    obj->Present();
    const uint32_t handle = obj->GetHandle();
    // Lets the pool give up its reference while the test still holds one, so that the release
    // below is the last user's.
    Frame();
    obj->release();
    RunUntil(NowMs() + 6001, 50);
    EXPECT_FALSE(Cached(handle));
    TestResObj::trail = nullptr;
    EXPECT_EQ(trail, (std::vector<std::string>{"depresent:/embedded.png", "destroyed:/embedded.png"}));
    // SetAsEmbeded unloaded once before the bytes came; the release did not.
    EXPECT_EQ(log.Count({"ResObj::Unload /embedded.png"}), 1u);
}

}  // namespace
}  // namespace resobjtest
