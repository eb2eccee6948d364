// Waiting for groups of resources: ResBatchLoader over raw files and BatchLoader
// over objects of a kind, each telling its listener exactly once.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "eng/Scheduler.h"
#include "resobj_support.h"
#include "resource/obj/BatchLoader.h"
#include "resource/obj/ManagedObjLoader.h"
#include "resource/obj/ResBatchLoader.h"

namespace resobjtest {
namespace {

using Events = std::vector<std::string>;

// Records its calls; optionally releases the batch from inside OperationCompleted.
class BatchListener final : public IResBatchLoaderListner {
public:
    // Takes the address of the test's batch variable, because the listener has to exist before the
    // batch it may release.
    BatchListener(Events* events, ResBatchLoader** release_on_done = nullptr)
        : events_(events), release_on_done_(release_on_done) {}
    // Releasing here destroys the batch while it is still inside its own notification, so the
    // batch must not touch its members carelessly afterwards. Clearing the variable lets the test
    // see that this happened.
    void OperationCompleted() override {
        events_->push_back("completed");
        if (release_on_done_ && *release_on_done_) {
            (*release_on_done_)->release();
            *release_on_done_ = nullptr;
        }
    }
    // The listener is created with new and handed to the batch, which gives it up through this
    // call. Nothing may use it afterwards; the event list belongs to the fixture and lives on.
    void Free() override {
        events_->push_back("free");
        delete this;
    }

private:
    // Private, so a listener on the stack or a delete from outside does not compile and Free() is
    // the way to end it.
    ~BatchListener() = default;
    Events* events_;
    ResBatchLoader** release_on_done_;
};

class ResBatchLoaderTest : public ResObjFixture {
protected:
    void SetUp() override {
        ResObjFixture::SetUp();
        ResBatchLoader::SetScheduler(&scheduler_);
    }
    void TearDown() override {
        // The scheduler is set on the class and would outlive this fixture, so the pointer is
        // taken back before scheduler_ is destroyed.
        ResBatchLoader::SetScheduler(nullptr);
        ResObjFixture::TearDown();
    }
    eng::Scheduler scheduler_;
};

// Any result counts as an answer: a batch with failed paths still reports completion, and the
// listener is not told which paths failed.
TEST_F(ResBatchLoaderTest, ReportsOnceAfterEveryPathWhateverTheResults) {
    struct Case {
        std::vector<int32_t> results;
        bool listener_releases_batch;
    };
    for (const Case& c : {Case{{0, 0, 0}, false}, Case{{0, 2, 5}, false}, Case{{1, 1}, false},
                          Case{{0, 8, 0}, true}}) {
        // The cases share one loader and one event list, so the requests and events of the case
        // before have to go.
        loader_.requests.clear();
        events_.clear();
        std::set<std::string> paths;
        // The names are made in the order c, b, a; the set sorts them, so three paths are
        // requested as /pre/a, /pre/b, /pre/c.
        for (size_t i = 0; i < c.results.size(); ++i) paths.insert("/pre/" + std::string(1, char('c' - i)));
        ResBatchLoader* batch = nullptr;
        // batch is still null while the constructor runs; the listener gets its address and reads
        // it later. This relies on nothing being reported from inside the constructor.
        batch = new ResBatchLoader(paths, new BatchListener(&events_, c.listener_releases_batch ? &batch : nullptr));
        ResBatchLoader* created = batch;

        ASSERT_EQ(loader_.requests.size(), paths.size());
        auto path = paths.begin();
        for (const FakeLoader::Request& r : loader_.requests) {
            EXPECT_EQ(r.path, *path++) << "requests go out in sorted order";
            EXPECT_EQ(r.priority, ResBatchLoader::kPriority);
            EXPECT_EQ(r.type, RES_REQUEST_LOCAL);
        }
        for (size_t i = 0; i < c.results.size(); ++i) {
            EXPECT_TRUE(events_.empty()) << "told before the last answer";
            loader_.Complete(loader_.requests[i].id, c.results[i]);
        }
        EXPECT_EQ(events_, (Events{"completed", "free"}));
        // In this case the listener has already released the batch, so created must not be
        // dereferenced. Otherwise the finished batch stays alive until the test releases it, which
        // adds no event and aborts nothing.
        if (c.listener_releases_batch) {
            EXPECT_EQ(batch, nullptr);
        } else {
            EXPECT_EQ(created->PendingCount(), 0u);
            created->release();
        }
        EXPECT_EQ(events_.size(), 2u);
        EXPECT_TRUE(loader_.aborts.empty());
    }
}

// One of three requests is answered before the release, so just the other two are aborted, in the
// order they were sent. The listener gets "free" without "completed".
TEST_F(ResBatchLoaderTest, DestroyedEarlyAbortsItsRequestsAndFreesItsListenerOnce) {
    ResBatchLoader* batch = new ResBatchLoader({"/a", "/b", "/c"}, new BatchListener(&events_));
    loader_.Complete(loader_.requests[0].id);
    batch->release();
    EXPECT_EQ(events_, (Events{"free"}));
    EXPECT_EQ(loader_.aborts, (std::vector<uint64_t>{loader_.requests[1].id, loader_.requests[2].id}));
    // The loader frees the item callbacks later; and one that ignores the abort
    // and answers anyway reaches nothing.
    loader_.honour_abort = false;
    loader_.Complete(loader_.requests[1].id);
    loader_.Pump();
    EXPECT_EQ(events_, (Events{"free"}));
    EXPECT_EQ(loader_.LiveCount(), 0u);
}

// A request that goes away without an answer must count as finished, or the batch would wait for
// it forever.
TEST_F(ResBatchLoaderTest, RequestsTheLoaderDropsStillEndTheBatch) {
    ResBatchLoader* batch = new ResBatchLoader({"/a", "/b"}, new BatchListener(&events_));
    loader_.Complete(loader_.requests[0].id);
    loader_.Drop(loader_.requests[1].id);
    EXPECT_EQ(events_, (Events{"completed", "free"}));
    batch->release();
    EXPECT_EQ(events_.size(), 2u);
}

// With no paths there is no answer that could trigger the report, so it is left to the scheduler.
// The caller therefore has its pointer before the listener is called.
TEST_F(ResBatchLoaderTest, AnEmptyBatchReportsInTheNextUpdate) {
    ResBatchLoader* batch = new ResBatchLoader({}, new BatchListener(&events_));
    EXPECT_TRUE(events_.empty()) << "told inside the constructor";
    EXPECT_TRUE(loader_.requests.empty());
    scheduler_.update(0.016f);
    EXPECT_EQ(events_, (Events{"completed", "free"}));
    // A second update must not report again; the count of two events below covers this and the
    // release.
    scheduler_.update(0.016f);
    batch->release();
    EXPECT_EQ(events_.size(), 2u);

    // Destroyed before that update: only Free(), and the scheduler forgets it.
    events_.clear();
    batch = new ResBatchLoader({}, new BatchListener(&events_));
    batch->release();
    scheduler_.update(0.016f);
    EXPECT_EQ(events_, (Events{"free"}));
}

// Records what the batch handed over.
class ObjectsListener : public IBatchLoadListner {
public:
    // Names and flags are copied during the call, so the test never keeps the object pointers. The
    // vectors are refilled on each call, which is why calls is needed to notice a second one.
    void batchLoadFinish(ResObj** objects, int count) override {
        ++calls;
        names.clear();
        ok.clear();
        for (int i = 0; i < count; ++i) {
            names.push_back(objects[i] ? objects[i]->GetName() : "null");
            ok.push_back(objects[i] && objects[i]->IsOk());
        }
    }
    int calls = 0;
    std::vector<std::string> names;
    std::vector<bool> ok;
};

class BatchLoaderTest : public ResObjFixture {
protected:
    void SetUp() override {
        ResObjFixture::SetUp();
        // The factory builds each item loader on the fixture's manager and notes the priority it
        // was given, so priorities_ grows by one for each item, duplicates included.
        BatchLoader::SetItemLoaderFactory([this](const std::string& name, uint16_t priority, ResObj::Listner* l) {
            priorities_.push_back(priority);
            return new ManagedObjLoader(&manager_, name, l, priority);
        });
    }
    void TearDown() override {
        // The factory captures this fixture, so it must be gone before the fixture is.
        BatchLoader::SetItemLoaderFactory(nullptr);
        ResObjFixture::TearDown();
    }
    // Finds the request by its normalized path, so tests need not know the sending order. A
    // missing path records a failure but does not stop the test, which goes on with id 0.
    uint64_t RequestFor(const std::string& path) {
        for (const FakeLoader::Request& r : loader_.requests)
            if (r.path == path) return r.id;
        ADD_FAILURE() << "no request for " << path;
        return 0;
    }
    std::vector<uint16_t> priorities_;
};

// Four names stand for three objects: b is listed twice, and "fx/a.csprite" becomes
// "/fx/a.csprite". That gives four item loaders but three requests, and the result keeps four
// entries in list order, whatever order the loads finish in.
TEST_F(BatchLoaderTest, HandsOverTheObjectsInNameOrderOnceAllFinished) {
    ObjectsListener listener;
    BatchLoader* batch = new BatchLoader({"/fx/b.csprite", "fx/a.csprite", "/fx/b.csprite", "/fx/bad.csprite"}, true);
    // The id is read while the batch is certainly alive. Created with true, the batch deletes
    // itself after reporting, so only the id can be used to ask about it later.
    const uint64_t batch_id = batch->objectId();
    batch->startBatchLoad(&listener);
    EXPECT_EQ(priorities_, (std::vector<uint16_t>(4, BatchLoader::kPriority)));
    ASSERT_EQ(loader_.requests.size(), 3u) << "one load per object";

    loader_.Complete(RequestFor("/fx/a.csprite"));
    // A failed load counts as finished too: its object is handed over with its name, but IsOk() is
    // false.
    loader_.Complete(RequestFor("/fx/bad.csprite"), RES_LOAD_NOT_FOUND);
    EXPECT_EQ(listener.calls, 0);
    loader_.Complete(RequestFor("/fx/b.csprite"));
    EXPECT_EQ(listener.calls, 1);
    EXPECT_EQ(listener.names,
              (std::vector<std::string>{"/fx/b.csprite", "/fx/a.csprite", "/fx/b.csprite", "/fx/bad.csprite"}));
    EXPECT_EQ(listener.ok, (std::vector<bool>{true, true, true, false}));
    EXPECT_FALSE(eng::Ref::isLive(batch_id)) << "delete-when-done batch still alive";

    // Its loaders let go of the objects: they are released like any other.
    Frame();
    for (const char* name : {"/fx/a.csprite", "/fx/b.csprite"}) EXPECT_TRUE(manager_.GetByName(name)->IsFreeable());
}

// The object is already loaded when the batch starts, so no load is left to wait for. The listener
// is still not called from inside startBatchLoad but in the following frame.
TEST_F(BatchLoaderTest, AFinishedObjectIsHandedOverFromTheNextUpdate) {
    ObjectsListener listener;
    ResObj* obj = nullptr;
    manager_.AsyncLoad("/fx/a.csprite", nullptr, &obj);
    loader_.CompleteAll();
    BatchLoader* batch = new BatchLoader({"/fx/a.csprite"}, false);
    batch->startBatchLoad(&listener);
    EXPECT_EQ(listener.calls, 0);
    Frame();
    EXPECT_EQ(listener.calls, 1);
    batch->release();
}

// a is finished and b still loading when the batch goes. The listener waiting on b has to be taken
// off, or completing b would call into a destroyed loader.
TEST_F(BatchLoaderTest, DestroyedEarlyCancelsAndTellsNothing) {
    ObjectsListener listener;
    BatchLoader* batch = new BatchLoader({"/fx/a.csprite", "/fx/b.csprite"}, false);
    batch->startBatchLoad(&listener);
    loader_.Complete(RequestFor("/fx/a.csprite"));
    batch->release();
    ResObj* b = manager_.GetByName("/fx/b.csprite");
    EXPECT_EQ(b->LoadedListnerCount(), 0u) << "its listener still waits on the object";
    loader_.CompleteAll();
    Frame();
    EXPECT_EQ(listener.calls, 0);
}

// Unlike an empty ResBatchLoader, which reports completion in the next update, an empty
// BatchLoader never calls its listener, so callers must not wait for it.
TEST_F(BatchLoaderTest, AnEmptyListDoesNothing) {
    ObjectsListener listener;
    BatchLoader* batch = new BatchLoader({}, false);
    batch->startBatchLoad(&listener);
    Frame();
    EXPECT_EQ(listener.calls, 0);
    EXPECT_TRUE(priorities_.empty());
    batch->release();
}

// Unloading b while its request is open ends its wait at once: the listener is called without a
// further frame and sees b as not ok.
TEST_F(BatchLoaderTest, ObjectsUnloadedUnderTheBatchStillEndIt) {
    ObjectsListener listener;
    BatchLoader* batch = new BatchLoader({"/fx/a.csprite", "/fx/b.csprite"}, false);
    batch->startBatchLoad(&listener);
    loader_.Complete(RequestFor("/fx/a.csprite"));
    manager_.GetByName("/fx/b.csprite")->Unload();
    EXPECT_EQ(listener.calls, 1);
    EXPECT_EQ(listener.ok, (std::vector<bool>{true, false}));
    batch->release();
}

}  // namespace
}  // namespace resobjtest
