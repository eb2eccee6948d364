#pragma once
// Shared by the resource object tests: a loader that records requests and lets
// the test answer them the way the resource service does (OperationCompleted,
// then Free; aborted callers only Free, at the next Pump), a small object kind,
// its manager, recording listeners and a fixture on a manual engine clock.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "eng/Clock.h"
#include "eng/Ref.h"
#include "resource/PathTool.h"
#include "resource/obj/ResObj.h"
#include "resource/obj/ResObjManager.h"
#include "resource/service/IResLoader.h"
#include "resource/service/IResourceLoadListner.h"

namespace resobjtest {

class FakeLoader : public IResLoader {
public:
    struct Request {
        uint64_t id;
        std::string path;
        IResourceLoadListner* listener;  // null once freed
        unsigned short priority;
        ResRequestType type;
        bool aborted = false;
    };

    // When false an aborted caller is still answered: a loader that breaks its
    // promise, to show nothing is written into a dropped object.
    bool honour_abort = true;

    uint64_t RequestAsyncLoad(const char* path, IResourceLoadListner* listener, unsigned short priority,
                              ResRequestType type, ResHttpRetryType, std::string) override {
        requests.push_back(Request{next_id, path, listener, priority, type});
        return next_id++;
    }
    void AbortAsyncLoad(uint64_t id) override {
        if (Request* r = Find(id)) r->aborted = true;
        aborts.push_back(id);
    }

    // Answers request id with result and bytes, then frees its listener.
    void Complete(uint64_t id, int32_t result = RES_LOAD_SUCCESS, const std::string& bytes = "bytes") {
        Request* r = Find(id);
        ASSERT_TRUE(r && r->listener) << "no live request " << id;
        IResourceLoadListner* listener = r->listener;
        r->listener = nullptr;
        if (!r->aborted || !honour_abort) {
            std::string buffer = bytes;
            ResLoadInfo info;
            ResetResLoadInfo(info);
            info.result = result;
            info.data = result == RES_LOAD_SUCCESS ? reinterpret_cast<unsigned char*>(buffer.data()) : nullptr;
            info.len = result == RES_LOAD_SUCCESS ? static_cast<uint32_t>(buffer.size()) : 0;
            listener->OperationCompleted(id, info);
        }
        listener->Free();
    }
    // Frees request id unanswered, as a loader that stopped does.
    void Drop(uint64_t id) {
        Request* r = Find(id);
        ASSERT_TRUE(r && r->listener);
        IResourceLoadListner* listener = r->listener;
        r->listener = nullptr;
        listener->Free();
    }
    // Frees every aborted caller (the service does so in its next update).
    void Pump() {
        for (size_t i = 0; i < requests.size(); ++i)
            if (requests[i].aborted && requests[i].listener) Drop(requests[i].id);
    }
    // Answers every live request in order (new ones made meanwhile included).
    void CompleteAll(int32_t result = RES_LOAD_SUCCESS) {
        for (size_t i = 0; i < requests.size(); ++i)
            if (requests[i].listener) Complete(requests[i].id, result);
    }
    void DropAll() {
        for (size_t i = 0; i < requests.size(); ++i)
            if (requests[i].listener) Drop(requests[i].id);
    }
    Request* Find(uint64_t id) {
        for (Request& r : requests)
            if (r.id == id) return &r;
        return nullptr;
    }
    size_t LiveCount() const {
        size_t n = 0;
        for (const Request& r : requests) n += r.listener != nullptr;
        return n;
    }

    std::vector<Request> requests;
    std::vector<uint64_t> aborts;
    uint64_t next_id = 100;
};

// The test kind: presents synchronously unless made asynchronous, and can read
// bytes at once for the names in sync_files.
class TestResObj : public ResObj {
public:
    TestResObj(const std::string& name, ResObjManager* manager) : ResObj(name, manager) { SetOwnerCount(1); }
    ~TestResObj() override {
        if (trail) trail->push_back("destroyed:" + GetName());
    }

    // When set, every object appends "depresent:<name>" and "destroyed:<name>" here.
    static inline std::vector<std::string>* trail = nullptr;

    static std::map<std::string, std::string>& sync_files() {
        static std::map<std::string, std::string> files;
        return files;
    }
    void MakeAsync() { SetPresentAsync(true); }
    void SubReatin(const std::string& part) override { parts.push_back("retain:" + part); }
    void SubRelease(const std::string& part) override { parts.push_back("release:" + part); }
    void EndAsyncPresent(bool ok) { FinishAsyncPresent(ok); }

    void PrepareResSync() override {
        auto it = sync_files().find(GetName());
        if (it != sync_files().end()) SetPrepared(it->second.data(), it->second.size());
    }

    int presents = 0, depresents = 0, async_presents = 0, aborted_presents = 0;
    std::vector<std::string> parts;  // SubReatin / SubRelease calls

protected:
    void PresentImpl() override { ++presents; }
    void DepresentImpl() override {
        ++depresents;
        if (trail) trail->push_back("depresent:" + GetName());
    }
    void PresentImplAsync() override { ++async_presents; }
    void AbortPresentImpl() override { ++aborted_presents; }
};

class TestResManager : public ResObjManager {
public:
    // Policy and async flag applied to every object constructed from now on.
    int32_t policy = RES_RELEASE_TIMED;
    bool async_present = false;

    ResObj* Create(const std::string& name) override {
        const std::string normalized = PathTool::NormalizePath(name);
        if (ResObj* found = GetByName(normalized)) return found;
        TestResObj* obj = new TestResObj(normalized, this);
        obj->SetReleasePolicy(policy);
        if (async_present) obj->MakeAsync();
        return Adopt(obj);
    }
    TestResObj* Get(const std::string& name) { return static_cast<TestResObj*>(GetByName(name)); }
    // A kind's deferred call for a named part, holding that part until it is made.
    uint64_t DeferForPart(ResObj* obj, ResObj::Listner* listener, const std::string& part) {
        const uint64_t id = GetNextRequestId();
        obj->SubReatin(part);
        AddDelayCall(listener, obj, id, part);
        return id;
    }
};

// Appends "told:<tag>:ok|fail" and "free:<tag>" to a shared event list.
class RecordingListener final : public ResObj::Listner {
public:
    RecordingListener(std::vector<std::string>* events, std::string tag) : events_(events), tag_(std::move(tag)) {}
    void OnPreparedCompleted(ResObj* obj) override {
        events_->push_back("told:" + tag_ + (obj->IsOk() ? ":ok" : ":fail"));
    }
    void Free() override {
        events_->push_back("free:" + tag_);
        delete this;
    }

private:
    ~RecordingListener() = default;
    std::vector<std::string>* events_;
    std::string tag_;
};

class ResObjFixture : public ::testing::Test {
protected:
    void SetUp() override {
        eng::Clock::set(&clock_);
        ResObj::SetLoader(&loader_);
        srand(7);
    }
    void TearDown() override {
        manager_.DestroyAll();
        eng::AutoreleasePool::current().drain();
        loader_.Pump();
        loader_.DropAll();
        ResObj::SetLoader(nullptr);
        eng::Clock::set(nullptr);
    }

    ResObj::Listner* Listener(const std::string& tag) { return new RecordingListener(&events_, tag); }
    // One frame of the game: the manager's update, then the pool drains.
    void Frame() {
        manager_.update(0);
        eng::AutoreleasePool::current().drain();
    }
    uint64_t NowMs() const { return clock_.nowMicros() / 1000; }
    void AdvanceMs(uint64_t ms) { clock_.advanceMicros(ms * 1000); }
    // Loads name to presented, held by one user reference (the caller's).
    TestResObj* LoadHeld(const std::string& name) {
        ResObj* obj = nullptr;
        manager_.AsyncLoad(name, nullptr, &obj);
        obj->retain();
        loader_.CompleteAll();
        Frame();
        return static_cast<TestResObj*>(obj);
    }

    eng::ManualClock clock_;
    FakeLoader loader_;
    TestResManager manager_;
    std::vector<std::string> events_;
};

}  // namespace resobjtest
