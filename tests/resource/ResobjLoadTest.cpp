// Loading shared resource objects: one load per name, listeners told in id order
// and never inside AsyncLoad, cancels, reloads, removal while loading, synchronous
// loads and embedded bytes.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "pack/PackTestSupport.h"
#include "resobj_support.h"

namespace resobjtest {
namespace {

using Events = std::vector<std::string>;
using ResObjLoad = ResObjFixture;

// The second request finds the object still loading, so it only adds a listener to it. Both
// callers get the same pointer, and the loader sees a single request.
TEST_F(ResObjLoad, TwoRequestsShareOneLoadAndAreToldInIdOrder) {
    ResObj* first = nullptr;
    ResObj* second = nullptr;
    const uint64_t id_a = manager_.AsyncLoad("sprites/hero.csprite", Listener("a"), &first);
    const uint64_t id_b = manager_.AsyncLoad("sprites/hero.csprite", Listener("b"), &second);
    EXPECT_LT(id_a, id_b);
    EXPECT_EQ(first, second);
    ASSERT_EQ(loader_.requests.size(), 1u);
    // The name was given without a leading slash. The loader receives the normalised path, so
    // requests are compared in that form throughout these tests.
    EXPECT_EQ(loader_.requests[0].path, "/sprites/hero.csprite");
    EXPECT_EQ(loader_.requests[0].priority, ResObj::kDefaultPriority);
    EXPECT_EQ(loader_.requests[0].type, RES_REQUEST_LOCAL);
    EXPECT_EQ(first->GetLoadState(), RES_STATE_LOADING);

    // The answer is handled inside this call: bytes stored, object presented, listeners told. No
    // Frame() is needed, unlike for a listener that joins after the load has finished.
    loader_.Complete(loader_.requests[0].id, RES_LOAD_SUCCESS, "TNES-bytes");
    // Each listener is freed right after its own call and before the next one is told, so a
    // listener must not count on the others still being there.
    EXPECT_EQ(events_, (Events{"told:a:ok", "free:a", "told:b:ok", "free:b"}));
    EXPECT_TRUE(first->IsOk());
    EXPECT_EQ(std::string(first->GetRawStream().begin(), first->GetRawStream().end()), "TNES-bytes");
    EXPECT_EQ(static_cast<TestResObj*>(first)->presents, 1);
}

TEST_F(ResObjLoad, SpellingsOfOnePathNameOneObject) {
    ResObj* canonical = nullptr;
    manager_.AsyncLoad("/ui/icons/sword.png", nullptr, &canonical);
    // The spellings cover a missing leading slash, backslashes, a doubled slash inside and a
    // doubled slash in front. For example "ui\icons//sword.png" becomes "/ui/icons/sword.png", and
    // lookups by name go through the same normalisation as loads.
    for (const char* spelling : {"ui/icons/sword.png", "\\ui\\icons\\sword.png", "ui\\icons//sword.png",
                                 "//ui/icons/sword.png"}) {
        ResObj* obj = nullptr;
        manager_.AsyncLoad(spelling, nullptr, &obj);
        EXPECT_EQ(obj, canonical) << spelling;
        EXPECT_EQ(manager_.GetByName(spelling), canonical) << spelling;
        EXPECT_EQ(manager_.GetResourceHandleByName(spelling), canonical->GetHandle()) << spelling;
    }
    // Nothing has been completed yet, so five AsyncLoad calls joined one pending request. A
    // spelling that slipped through would show up here as a second request and a second object.
    EXPECT_EQ(loader_.requests.size(), 1u);
    EXPECT_EQ(manager_.ObjectCount(), 1u);
}

TEST_F(ResObjLoad, FinishedObjectTellsTheListenerInTheNextUpdate) {
    struct Case {
        int32_t result;
        const char* told;
    };
    for (const Case& c : {Case{RES_LOAD_SUCCESS, "told:late:ok"}, Case{RES_LOAD_NOT_FOUND, "told:late:fail"}}) {
        // The result code is part of the name, so each case starts with an object that has never
        // been loaded rather than with the cached one of the case before.
        const std::string name = "/maps/" + std::to_string(c.result) + ".map";
        ResObj* obj = nullptr;
        manager_.AsyncLoad(name, Listener("early"), &obj);
        loader_.Complete(loader_.requests.back().id, c.result);
        EXPECT_EQ(obj->GetLoadState(), c.result == RES_LOAD_SUCCESS ? RES_STATE_PRESENTED : RES_STATE_FAILED);
        events_.clear();

        manager_.AsyncLoad(name, Listener("late"), &obj);
        EXPECT_TRUE(events_.empty()) << "told inside AsyncLoad";
        // The object is already finished, so no load end will ever reach this listener. The
        // manager queues one call for it instead, and the next Frame() makes that call.
        EXPECT_EQ(manager_.DeferredCallCount(), 1u);
        Frame();
        EXPECT_EQ(events_, (Events{c.told, "free:late"}));
        // A second update must add nothing: the queued call is used up by the first one, and its
        // listener has been freed by then.
        Frame();
        EXPECT_EQ(events_.size(), 2u);
        events_.clear();
    }
    // A failed object stays cached: asking again loads nothing.
    EXPECT_EQ(loader_.requests.size(), 2u);
}

TEST_F(ResObjLoad, CancelFreesOnlyThatListener) {
    ResObj* obj = nullptr;
    manager_.AsyncLoad("/a.dat", Listener("a"), &obj);
    const uint64_t id_b = manager_.AsyncLoad("/a.dat", Listener("b"), &obj);
    manager_.AsyncLoad("/a.dat", Listener("c"), &obj);

    // The listener is found by name and id together, and the name may be spelled differently from
    // the one loaded: "a.dat" here, "/a.dat" above.
    manager_.CancelAsyncLoad("a.dat", id_b);
    EXPECT_EQ(events_, (Events{"free:b"}));
    EXPECT_TRUE(loader_.aborts.empty()) << "the load goes on for the others";
    loader_.CompleteAll();
    EXPECT_EQ(events_, (Events{"free:b", "told:a:ok", "free:a", "told:c:ok", "free:c"}));

    // A deferred call is cancelled the same way, before the update makes it.
    events_.clear();
    // The load has ended by now, so d and e do not wait on the object as a, b and c did. They sit
    // in the manager's queue of deferred calls, which CancelAsyncLoad must search too.
    const uint64_t id_d = manager_.AsyncLoad("/a.dat", Listener("d"), &obj);
    manager_.AsyncLoad("/a.dat", Listener("e"), &obj);
    manager_.CancelAsyncLoad("/a.dat", id_d);
    EXPECT_EQ(events_, (Events{"free:d"}));
    Frame();
    EXPECT_EQ(events_, (Events{"free:d", "told:e:ok", "free:e"}));
}

// Runs a hook when told, then records like RecordingListener.
class HookListener final : public ResObj::Listner {
public:
    HookListener(Events* events, std::string tag, std::function<void()> hook)
        : events_(events), tag_(std::move(tag)), hook_(std::move(hook)) {}
    // The told entry is recorded before the hook runs, so whatever the hook frees appears between
    // "told:a" and "free:a" in the expected lists.
    void OnPreparedCompleted(ResObj* obj) override {
        events_->push_back("told:" + tag_ + (obj->IsOk() ? ":ok" : ":fail"));
        hook_();
    }
    void Free() override {
        events_->push_back("free:" + tag_);
        delete this;
    }

private:
    // Private, so a listener can neither live on the stack nor be deleted from outside. Free() is
    // the one way to end it, and it must be the last thing called on the object.
    ~HookListener() = default;
    Events* events_;
    std::string tag_;
    std::function<void()> hook_;
};

// A listener told first drops the others (its scene went, taking their owners
// with it): they are freed there and then, and never told afterwards.
TEST_F(ResObjLoad, ListenersDroppedByAnEarlierOneOfTheSameRoundAreNotTold) {
    struct Case {
        const char* name;
        bool deferred;     // told from the next update, else when the load ends
        bool destroy_all;  // else b alone is cancelled
        Events expected;
    };
    const Case cases[] = {
        {"cancel while loading", false, false, {"told:a:ok", "free:b", "free:a", "told:c:ok", "free:c"}},
        {"cancel a deferred call", true, false, {"told:a:ok", "free:b", "free:a", "told:c:ok", "free:c"}},
        {"destroy all deferred calls", true, true, {"told:a:ok", "free:b", "free:c", "free:a"}},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh name for each round ("/round/1.dat", "/round/2.dat" and so on) keeps an object
        // cached by one round from turning the next one into a deferred case.
        const std::string name = "/round/" + std::to_string(++round) + ".dat";
        ResObj* obj = nullptr;
        // For the deferred cases the object is loaded to the end first, without a listener. The
        // three AsyncLoad calls below then find it finished and are queued for the next update.
        if (c.deferred) {
            manager_.AsyncLoad(name, nullptr, &obj);
            loader_.CompleteAll();
        }
        events_.clear();
        // Declared ahead of the lambda and captured by reference, because a's listener has to
        // exist before b is added and has an id. By the time a is told, the real id is in place.
        uint64_t id_b = 0;
        const auto drop = [&] {
            // Both branches run from inside a listener call, while the round of calls is still
            // being worked through. The listener being told survives this and is freed only after
            // it returns, which is why "free:a" follows the dropped ones.
            if (c.destroy_all)
                manager_.DestroyAll();
            else
                manager_.CancelAsyncLoad(name, id_b);
        };
        manager_.AsyncLoad(name, new HookListener(&events_, "a", drop), &obj);
        id_b = manager_.AsyncLoad(name, Listener("b"), &obj);
        manager_.AsyncLoad(name, Listener("c"), &obj);
        if (c.deferred)
            Frame();
        else
            loader_.CompleteAll();
        EXPECT_EQ(events_, c.expected);
        // One more update shows that no dropped listener was left in the queue to be told or freed
        // a second time.
        Frame();
        EXPECT_EQ(events_, c.expected) << "nothing more comes later";
    }
}

TEST_F(ResObjLoad, ADeferredCallForAPartReleasesThePartAfterwards) {
    TestResObj* obj = LoadHeld("/chars/knight.csprite");
    // Deferring a call for a part retains that part at once, and the hold is given back exactly
    // once: on cancel, or after the listener was told.
    manager_.DeferForPart(obj, Listener("run"), "run");
    const uint64_t walk = manager_.DeferForPart(obj, Listener("walk"), "walk");
    manager_.CancelAsyncLoad("/chars/knight.csprite", walk);
    EXPECT_EQ(events_, (Events{"free:walk"}));
    // The cancel releases only "walk". The hold on "run" has to last until its call is made, since
    // the listener may use the part in it.
    EXPECT_EQ(obj->parts, (Events{"retain:run", "retain:walk", "release:walk"}));
    Frame();
    EXPECT_EQ(events_, (Events{"free:walk", "told:run:ok", "free:run"}));
    EXPECT_EQ(obj->parts, (Events{"retain:run", "retain:walk", "release:walk", "release:run"}));
    obj->release();
}

TEST_F(ResObjLoad, ReloadKeepsTheWaitingListeners) {
    ResObj* obj = nullptr;
    manager_.AsyncLoad("/npc.mesh", Listener("a"), &obj);
    manager_.AsyncLoad("/npc.mesh", Listener("b"), &obj);
    // Kept from before the reload to prove that the abort names the first request and not the one
    // Reload() starts.
    const uint64_t old_id = loader_.requests[0].id;

    EXPECT_TRUE(manager_.Reload("npc.mesh"));
    EXPECT_EQ(loader_.aborts, (std::vector<uint64_t>{old_id}));
    ASSERT_EQ(loader_.requests.size(), 2u);
    // Reload swaps the request underneath the waiting listeners. They stay attached to the object
    // and are answered by the second load.
    EXPECT_TRUE(events_.empty()) << "waiting listeners were dropped";
    EXPECT_EQ(obj->GetLoadState(), RES_STATE_LOADING);

    loader_.Pump();  // the old request's callback is freed unanswered
    EXPECT_TRUE(events_.empty());
    // Only the second request may settle the object. The end of the aborted one, pumped through
    // above, changed nothing because its id is no longer the current one.
    loader_.Complete(loader_.requests[1].id);
    EXPECT_EQ(events_, (Events{"told:a:ok", "free:a", "told:b:ok", "free:b"}));
}

TEST_F(ResObjLoad, ReloadOfAPresentedObjectLoadsItAgain) {
    TestResObj* obj = LoadHeld("/npc.mesh");
    ASSERT_TRUE(obj->IsOk());
    EXPECT_TRUE(manager_.Reload("/npc.mesh"));
    // A presented object is taken down and its bytes are dropped before the new ones arrive, so
    // users holding it see it not ready in between. The pointer itself stays valid.
    EXPECT_EQ(obj->depresents, 1);
    EXPECT_TRUE(obj->GetRawStream().empty());
    loader_.CompleteAll();
    EXPECT_TRUE(obj->IsOk());
    EXPECT_EQ(obj->presents, 2);
    // A name the manager does not hold is refused; Reload never creates an object.
    EXPECT_FALSE(manager_.Reload("/unknown.mesh"));
    obj->release();
}

TEST_F(ResObjLoad, NeverReloadedPolicyRefusesReload) {
    manager_.policy = RES_RELEASE_NEVER;
    TestResObj* obj = LoadHeld("/fonts/main.fnt");
    const size_t requests = loader_.requests.size();

    // The policy is enforced on both ways in, through the manager and on the object itself. A
    // refusal has to come before anything is taken down, so the bytes and the presented state are
    // still there afterwards.
    EXPECT_FALSE(manager_.Reload("/fonts/main.fnt"));
    EXPECT_FALSE(obj->Reload());
    EXPECT_TRUE(obj->IsOk());
    EXPECT_EQ(obj->depresents, 0);
    EXPECT_FALSE(obj->GetRawStream().empty());
    EXPECT_EQ(loader_.requests.size(), requests);
    obj->release();
}

// The manager lets go of an object whose load is still in flight: the load is
// aborted, its listener freed untold, and a late answer (from a loader that
// ignores the abort) never reaches freed memory.
TEST_F(ResObjLoad, RemoveWhileLoadingAbortsAndNothingAnswersIntoTheObject) {
    // Four rounds: removal by handle and by name, each with a loader that honours the abort and
    // with one that answers anyway. The name is reused, so each round also shows that the previous
    // removal was complete.
    for (bool by_name : {false, true}) {
        for (bool loader_honours_abort : {true, false}) {
            loader_.honour_abort = loader_honours_abort;
            events_.clear();
            ResObj* obj = nullptr;
            manager_.AsyncLoad("/effects/fire.csprite", Listener("w"), &obj);
            eng::AutoreleasePool::current().drain();  // only the manager holds it now
            // Taken while the object is alive. After Remove() the pointer may dangle, while the id
            // can still be asked about through isLive().
            const uint64_t object_id = obj->objectId();
            const uint64_t request = loader_.requests.back().id;

            if (by_name)
                manager_.Remove("effects\\fire.csprite");
            else
                manager_.Remove(obj->GetHandle());
            // Aborts pile up over the rounds, so the last entry is the one that belongs to this
            // removal.
            EXPECT_EQ(loader_.aborts.back(), request);
            EXPECT_EQ(events_, (Events{"free:w"}));
            EXPECT_EQ(manager_.GetByName("/effects/fire.csprite"), nullptr);

            // The load has its own hold on the object. Ending the request, answered or not, must
            // give that hold back, and with the manager's gone too the object is destroyed.
            loader_.Complete(request);
            EXPECT_FALSE(eng::Ref::isLive(object_id)) << "the load's hold was not given back";
            EXPECT_EQ(events_.size(), 1u);
        }
    }
}

TEST_F(ResObjLoad, LateOrStrayAnswersAreLoggedAndIgnored) {
    packtest::LogCapture log;
    ResObj* obj = nullptr;
    manager_.AsyncLoad("/a.dat", Listener("a"), &obj);
    // The test's own reference keeps the object alive while _OnAsyncPrepareFinish is called on it
    // directly.
    obj->retain();
    ResLoadInfo info;
    ResetResLoadInfo(info);
    obj->_OnAsyncPrepareFinish(obj->GetRequestId() + 1, info);  // not this load's id
    EXPECT_EQ(obj->GetLoadState(), RES_STATE_LOADING);
    loader_.CompleteAll();
    // The id is the right one this time, but the object is no longer loading. A matching id alone
    // is not enough to be accepted.
    obj->_OnAsyncPrepareFinish(obj->GetRequestId(), info);  // after it finished
    EXPECT_TRUE(obj->IsOk());
    EXPECT_EQ(events_, (Events{"told:a:ok", "free:a"}));
    obj->release();
    // Two lines, one for each stray call above. The regular answer through the loader logs
    // nothing.
    EXPECT_EQ(log.Count({"ResObj::_OnAsyncPrepareFinish 在错误的状态调用!"}), 2u);
}

TEST_F(ResObjLoad, ARequestTheLoaderDropsFailsTheObject) {
    ResObj* obj = nullptr;
    manager_.AsyncLoad("/a.dat", Listener("a"), &obj);
    // The callback goes away without an answer while its request is still the current one, so the
    // object fails and its listener hears of it. After a reload the same event is ignored, because
    // the dropped request is an old one.
    loader_.DropAll();  // e.g. the service stopped with it pending
    EXPECT_EQ(obj->GetLoadState(), RES_STATE_FAILED);
    EXPECT_EQ(events_, (Events{"told:a:fail", "free:a"}));
}

TEST_F(ResObjLoad, AsynchronousPresentTellsWhenTheKindFinishes) {
    manager_.async_present = true;
    ResObj* obj = nullptr;
    manager_.AsyncLoad("/big.csprite", Listener("a"), &obj);
    TestResObj* sprite = static_cast<TestResObj*>(obj);
    loader_.CompleteAll();
    // The bytes are there but the kind has not finished with them, so nobody is told yet.
    // EndAsyncPresent() is what ends this state.
    EXPECT_EQ(sprite->GetLoadState(), RES_STATE_PRESENTING);
    EXPECT_EQ(sprite->async_presents, 1);
    manager_.AsyncLoad("/big.csprite", Listener("b"), &obj);  // joins while presenting
    EXPECT_TRUE(events_.empty());
    // Success of the load does not count once the present fails: both listeners, the one from
    // before the load ended and the one that joined later, are told of failure in id order.
    sprite->EndAsyncPresent(false);
    EXPECT_EQ(events_, (Events{"told:a:fail", "free:a", "told:b:fail", "free:b"}));
    EXPECT_EQ(sprite->GetLoadState(), RES_STATE_FAILED);

    // Unloading during a present aborts it and frees its listener untold.
    events_.clear();
    manager_.AsyncLoad("/other.csprite", Listener("c"), &obj);
    loader_.CompleteAll();
    TestResObj* other = static_cast<TestResObj*>(obj);
    ASSERT_EQ(other->GetLoadState(), RES_STATE_PRESENTING);
    other->Unload();
    EXPECT_EQ(other->aborted_presents, 1);
    EXPECT_EQ(other->GetLoadState(), RES_STATE_IDLE);
    EXPECT_EQ(events_, (Events{"free:c"}));
}

TEST_F(ResObjLoad, SyncLoadPresentsBeforeReturn) {
    // The key is the normalised path, while the call below uses "cfg\table.bin". The map is shared
    // by all test objects, so it is cleared at the end of this test.
    TestResObj::sync_files()["/cfg/table.bin"] = "table";
    ResObj* obj = manager_.SyncLoad("cfg\\table.bin");
    ASSERT_NE(obj, nullptr);
    EXPECT_TRUE(obj->IsOk());
    EXPECT_TRUE(loader_.requests.empty());

    // A background load in flight is aborted and its listeners told at once,
    // even for a kind that presents asynchronously otherwise.
    TestResObj::sync_files()["/cfg/other.bin"] = "other";
    manager_.async_present = true;
    manager_.AsyncLoad("/cfg/other.bin", Listener("a"), &obj);
    // The waiting object itself is filled in and returned, so pointers handed out by the earlier
    // AsyncLoad stay good.
    EXPECT_EQ(manager_.SyncLoad("/cfg/other.bin"), obj);
    EXPECT_EQ(loader_.aborts.size(), 1u);
    EXPECT_TRUE(obj->IsOk());
    EXPECT_EQ(events_, (Events{"told:a:ok", "free:a"}));
    TestResObj::sync_files().clear();
}

TEST_F(ResObjLoad, SyncLoadOfAKindThatCannotReadKeepsItsCallersWaiting) {
    ResObj* obj = nullptr;
    manager_.AsyncLoad("/a.dat", Listener("a"), &obj);
    // No bytes were registered for this name, so the direct read yields nothing. The first request
    // is aborted and a second one started, and the listener moves over to it without being told of
    // a failure.
    manager_.SyncLoad("/a.dat");
    ASSERT_EQ(loader_.requests.size(), 2u);
    EXPECT_EQ(loader_.aborts, (std::vector<uint64_t>{loader_.requests[0].id}));
    EXPECT_EQ(obj->GetLoadState(), RES_STATE_LOADING);
    loader_.Complete(loader_.requests[1].id);
    EXPECT_EQ(events_, (Events{"told:a:ok", "free:a"}));
}

TEST_F(ResObjLoad, EmbeddedBytesPresentWithoutALoad) {
    ResObj* obj = manager_.Create("/embedded/white.png");
    obj->SetAsEmbeded("pixels", 6);
    EXPECT_EQ(obj->GetResState(), RES_RESIDENCY_EMBEDDED);
    // Prepared means that the bytes are in memory but not presented yet, so the object can be
    // presented without asking the loader.
    EXPECT_EQ(obj->GetLoadState(), RES_STATE_PREPARED);
    // A prepared object is not a finished one: it is presented on the spot and its listener is
    // told without a Frame() in between.
    manager_.AsyncLoad("/embedded/white.png", Listener("a"), &obj);
    EXPECT_TRUE(obj->IsOk());
    EXPECT_EQ(events_, (Events{"told:a:ok", "free:a"}));
    EXPECT_TRUE(loader_.requests.empty());

    // Depresenting returns the object to prepared and keeps its six bytes, since there is no file
    // to fetch them from again.
    obj->Depresent(false);
    EXPECT_EQ(obj->GetLoadState(), RES_STATE_PREPARED);
    EXPECT_EQ(obj->GetRawStream().size(), 6u) << "presenting again must need no file";
    obj->Present();
    EXPECT_TRUE(obj->IsOk());

    // Reloading embedded bytes is impossible: waiting callers are told it failed.
    obj->SetAsEmbededByFlag();
    EXPECT_TRUE(obj->GetRawStream().empty());
    obj->AddLoadedListner(999, Listener("b"));
    // Reload() answers true because it was carried out. That it could not succeed reaches the
    // waiting listener, not the caller.
    EXPECT_TRUE(obj->Reload());
    EXPECT_TRUE(loader_.requests.empty());
    EXPECT_EQ(events_.back(), "free:b");
}

TEST_F(ResObjLoad, DestroyAllFreesEveryListenerUntold) {
    ResObj* loading = nullptr;
    ResObj* done = nullptr;
    manager_.AsyncLoad("/a.dat", Listener("waiting"), &loading);
    manager_.AsyncLoad("/b.dat", nullptr, &done);
    // Only the second request is completed, which leaves one object loading and one finished. The
    // listeners added around this line therefore wait in two different places when DestroyAll()
    // comes.
    loader_.Complete(loader_.requests[1].id);
    manager_.AsyncLoad("/b.dat", Listener("deferred"), &done);
    const uint64_t loading_id = loading->objectId();

    manager_.DestroyAll();
    // The order is fixed: queued calls are dropped first, then the listeners waiting on objects.
    EXPECT_EQ(events_, (Events{"free:deferred", "free:waiting"}));
    EXPECT_EQ(loader_.aborts, (std::vector<uint64_t>{loader_.requests[0].id}));
    EXPECT_EQ(manager_.ObjectCount(), 0u);
    // The update and the pump give leftovers a chance to show. The pump also lets the aborted
    // request's callback go, and with it the last hold on the loading object.
    Frame();
    loader_.Pump();
    EXPECT_FALSE(eng::Ref::isLive(loading_id));
    EXPECT_EQ(events_.size(), 2u);
}

TEST_F(ResObjLoad, InvalidNameFreesTheListenerAndLoadsNothing) {
    // Starts as a non-null junk value, never dereferenced, so that the null written on refusal can
    // be seen.
    ResObj* obj = reinterpret_cast<ResObj*>(1);
    // An id of 0 means refused. The listener passes to the manager even then and is freed by it,
    // so the caller must not free it again.
    EXPECT_EQ(manager_.AsyncLoad(std::string(300, 'x'), Listener("a"), &obj), 0u);
    EXPECT_EQ(obj, nullptr);
    EXPECT_EQ(events_, (Events{"free:a"}));
    EXPECT_TRUE(loader_.requests.empty());
}

}  // namespace
}  // namespace resobjtest
