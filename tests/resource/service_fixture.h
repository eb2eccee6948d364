#pragma once
// A resource service over a temporary game root, a loopback resource server,
// an engine clock the test moves by hand, and listeners that record what they
// are told. Every test ends with all buffers given back to MemTool.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "eng/Clock.h"
#include "eng/Services.h"
#include "pack/PackTestSupport.h"
#include "resource/MemTool.h"
#include "resource/ResTestServer.h"
#include "resource/service/IResourceLoadListner.h"
#include "resource/service/ResService.h"

namespace svctest {

using namespace packtest;

// One call a listener received.
struct Call {
    int tag = 0;
    bool completed = false;  // OperationCompleted, else Free
    uint64_t id = 0;
    int result = -1;
    std::string bytes{};
    bool had_data = false;
    std::thread::id thread{};
};

// Every call of every listener of a test, in the order they came.
struct CallLog {
    std::vector<Call> calls;

    std::vector<Call> CompletedOf(int tag) const {
        std::vector<Call> out;
        for (const Call& c : calls)
            if (c.tag == tag && c.completed) out.push_back(c);
        return out;
    }
    int FreesOf(int tag) const {
        int n = 0;
        for (const Call& c : calls) n += c.tag == tag && !c.completed;
        return n;
    }
    int Frees() const {
        int n = 0;
        for (const Call& c : calls) n += !c.completed;
        return n;
    }
    // The tags of the OperationCompleted calls, in order.
    std::vector<int> CompletedOrder() const {
        std::vector<int> out;
        for (const Call& c : calls)
            if (c.completed) out.push_back(c.tag);
        return out;
    }
    // The one OperationCompleted of tag (result -1 when none came).
    Call Only(int tag) const {
        std::vector<Call> done = CompletedOf(tag);
        EXPECT_EQ(done.size(), 1u) << "listener " << tag;
        return done.empty() ? Call{tag, false} : done.front();
    }
};

// Records its calls and deletes itself in Free().
class RecordingListener final : public IResourceLoadListner {
public:
    using Hook = std::function<void(uint64_t id, ResLoadInfo& info)>;
    RecordingListener(CallLog& log, int tag, Hook hook = nullptr) : log_(log), tag_(tag), hook_(std::move(hook)) {}

    void OperationCompleted(unsigned long long id, ResLoadInfo& info) override {
        Call call{tag_, true, id, info.result};
        call.thread = std::this_thread::get_id();
        call.had_data = info.data != nullptr;
        if (info.data) call.bytes.assign(reinterpret_cast<const char*>(info.data), info.len);
        log_.calls.push_back(call);
        if (hook_) hook_(id, info);
    }
    void Free() override {
        log_.calls.push_back(Call{tag_, false});
        delete this;
    }

private:
    ~RecordingListener() = default;
    CallLog& log_;
    int tag_;
    Hook hook_;
};

class ServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedAssets_ = eng::FileUtils::shared().assetsPath();
        eng::FileUtils::shared().setAssetsPath(assets_.path());
        eng::Clock::set(&clock_);
        allocated_ = MemTool::AllocatedBytes();
        freed_ = MemTool::FreedBytes();
        service_ = NewService();
    }
    void TearDown() override {
        DestroyService();
        eng::Clock::set(nullptr);
        eng::FileUtils::shared().setAssetsPath(savedAssets_);
        EXPECT_EQ(MemTool::AllocatedBytes() - allocated_, MemTool::FreedBytes() - freed_)
            << "every request buffer is given back";
    }

    // A service over the test's roots and server, its loader thread not started.
    ResService* NewService() {
        auto* service = new ResService(1);
        service->SetGameRootPath(root_.path());
        service->SetGameTempRootPath(temp_.path());
        service->SetRemoteUrlPath(server_.Url("/cdn/"));
        return service;
    }
    void DestroyService() {
        if (!service_) return;
        service_->Stop();
        service_->release();
        service_ = nullptr;
    }
    // Stops the service and builds a fresh one over the same root.
    void Restart() {
        DestroyService();
        service_ = NewService();
    }

    IResourceLoadListner* Listener(int tag, RecordingListener::Hook hook = nullptr) {
        return new RecordingListener(log_, tag, std::move(hook));
    }
    uint64_t Load(const std::string& path, int tag, ResRequestType type = RES_REQUEST_LOCAL,
                  unsigned short priority = 0, ResHttpRetryType retry = RES_HTTP_RETRY_NONE,
                  const std::string& md5 = "") {
        return service_->RequestAsyncLoad(path.c_str(), Listener(tag), priority, type, retry, md5);
    }

    // A plain HTTP request for url (its file name split off as callers do), or a
    // download saved to savePath when one is given.
    uint64_t Http(const std::string& url, int tag, ResHttpRetryType retry = RES_HTTP_RETRY_NONE,
                  const char* savePath = nullptr, int timeoutMs = -1) {
        HttpRequestInfo info;
        ResetHttpRequestInfo(info);
        EXPECT_TRUE(SetHttpRequestUrl(info, url.c_str()));
        EXPECT_TRUE(SetHttpRequestFileName(info, url.substr(url.rfind('/') + 1).c_str()));
        info.timeout_ms = timeoutMs;
        return service_->AsyncHttpRequest(info, Listener(tag), savePath != nullptr, savePath, false, retry, "");
    }

    // Calls update() until done() holds or 10 s of real time pass; each round
    // also moves the engine clock by stepMs.
    bool PumpUntil(const std::function<bool()>& done, uint64_t stepMs = 0) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            service_->update(0);
            if (done()) return true;
            if (stepMs) clock_.advanceMicros(stepMs * 1000);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }
    // Until every listener so far has been freed.
    bool PumpUntilFreed(int listeners, uint64_t stepMs = 0) {
        return PumpUntil([&] { return log_.Frees() >= listeners; }, stepMs);
    }
    // Waits up to 10 s of real time for done() without delivering anything.
    static bool WaitUntil(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return done();
    }
    // Calls update() for about ms of real time (to show that nothing comes).
    void PumpFor(int ms) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            service_->update(0);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    void AdvanceMs(uint64_t ms) { clock_.advanceMicros(ms * 1000); }

    // Writes the version list of pack name under the game root.
    void WriteList(const std::string& name, const std::vector<WvfRecord>& records) {
        WriteBytes(root_ / ("version/remote/" + name + ".wvf"), BuildWvf(records, true));
    }

    eng::ManualClock clock_;
    TempDir root_;
    TempDir temp_;
    TempDir assets_;  // an empty application package
    std::string savedAssets_;
    ResTestServer server_;
    CallLog log_;
    ResService* service_ = nullptr;
    uint64_t allocated_ = 0;
    uint64_t freed_ = 0;
};

}  // namespace svctest
