// Nothing is dropped: requests with no thread to serve them, entries left when
// threads stop, callers pending at Stop(), refused paths, and callers that a
// local read cannot serve. Each listener gets at most one OperationCompleted,
// always before its one Free().
#include <map>
#include <random>
#include <set>

#include "resource/service_fixture.h"

namespace {

using namespace svctest;

class ServiceLifecycleTest : public ServiceTest {
protected:
    // Start() is left to each test, so that some can queue requests before the loader runs. The
    // three /res files are listed and served but have no local copy, while /dev/local.txt is there
    // to be read without a list.
    void SetUp() override {
        ServiceTest::SetUp();
        WriteList("res", {Record("/res/a.png", 7), Record("/res/b.png", 7), Record("/res/c.png", 7)});
        for (const char* name : {"a", "b", "c"})
            server_.Put(std::string("/cdn/res/") + name + ".png", std::string("served ") + name);
        server_.Put("/api/ping.txt", "pong");
        WriteBytes(root_ / "dev/local.txt", "local");
        service_->AddRawFilePack("/res", "res");
        service_->AddDevelopFilePack("/dev", "dev");
    }
};

TEST_F(ServiceLifecycleTest, DownloadWithNoDownloadThreadStartsOne) {
    service_->Start();
    ASSERT_FALSE(service_->IsHttpThreadRunning());
    Http(server_.Url("/api/ping.txt"), 1);
    // Checked before any pumping: the request call itself has to bring the thread up.
    EXPECT_TRUE(service_->IsHttpThreadRunning());
    ASSERT_TRUE(PumpUntilFreed(1));
    EXPECT_EQ(log_.Only(1).result, RES_LOAD_SUCCESS);
    EXPECT_EQ(log_.Only(1).bytes, "pong");

    // The update flow stops the download threads; scripts keep asking.
    service_->StopHttpThread();
    // Both kinds of download, a listed resource and a plain URL saved to a file, have to bring the
    // stopped thread back.
    Load("/res/a.png", 2, RES_REQUEST_PACK_OR_HTTP);
    Http(server_.Url("/api/ping.txt"), 3, RES_HTTP_RETRY_NONE, "saved/ping.txt");
    ASSERT_TRUE(PumpUntilFreed(3));
    EXPECT_EQ(log_.Only(2).bytes, "served a");
    EXPECT_EQ(log_.Only(3).result, RES_LOAD_SUCCESS);
    EXPECT_EQ(ReadBytes(root_ / "saved/ping.txt"), "pong");
}

TEST_F(ServiceLifecycleTest, DownloadsStillQueuedWhenTheThreadsStopAreServedLater) {
    service_->Start();
    service_->StartHttpThread(1);
    service_->ReSetHttpThreadNums(0);  // the thread runs but takes nothing from the queue
    for (int tag = 1; tag <= 3; ++tag)
        Http(server_.Url("/api/ping.txt"), tag);
    PumpFor(100);
    EXPECT_EQ(log_.Frees(), 0);
    service_->StopHttpThread();
    EXPECT_FALSE(service_->IsHttpThreadRunning());
    // Nothing in the test starts a thread again, so the service must do so itself for the three
    // entries left in the queue.
    ASSERT_TRUE(PumpUntilFreed(3));
    for (int tag = 1; tag <= 3; ++tag)
        EXPECT_EQ(log_.Only(tag).bytes, "pong");
}

TEST_F(ServiceLifecycleTest, FallbackEntriesLeftWhenItsThreadsStopFailWithOne) {
    // The delay keeps the first download in flight while the thread is being stopped.
    server_.SetDelayMs(300);
    service_->StartHttpProprityThread(1);
    service_->Start();
    // Listed but missing locally: all three go to the one fallback thread.
    for (int tag = 1; tag <= 3; ++tag)
        Load(std::string("/res/") + char('a' + tag - 1) + ".png", tag);
    // Once one request is at the server, the single thread is busy with it and the other two paths
    // have to wait. The short pump after it gives them time to reach the fallback queue.
    ASSERT_TRUE(server_.WaitForRequests(1));
    PumpFor(50);
    service_->StopHttpProprityThread();
    ASSERT_TRUE(PumpUntilFreed(3));
    // A multiset checks how many callers got each result without tying the success to one tag.
    std::multiset<int> results;
    for (int tag = 1; tag <= 3; ++tag)
        results.insert(log_.Only(tag).result);
    EXPECT_EQ(results, (std::multiset<int>{RES_LOAD_SUCCESS, RES_LOAD_FAILED, RES_LOAD_FAILED}));
    // The two callers that failed were dropped from the queue before any request went out; the one
    // in flight was allowed to finish.
    EXPECT_EQ(server_.Requests().size(), 1u);
}

TEST_F(ServiceLifecycleTest, StopFreesPendingCallersWithoutCompletingThem) {
    Load("/dev/local.txt", 1);
    // Tags 1 and 2 ask for the same path, and both must be freed even where they share one
    // request: three frees for two paths.
    Load("/dev/local.txt", 2);
    Load("/res/a.png", 3, RES_REQUEST_PACK_OR_HTTP);
    service_->Stop();
    EXPECT_EQ(log_.Frees(), 3);
    EXPECT_TRUE(log_.CompletedOrder().empty());
    EXPECT_EQ(service_->PendingRequestCount(), 0u);

    // Loaded but not yet delivered: the buffer goes back too (the fixture checks).
    Restart();
    service_->AddDevelopFilePack("/dev", "dev");
    service_->Start();
    const uint64_t allocated = MemTool::AllocatedBytes();
    Load("/dev/local.txt", 4);
    // Growth in allocated bytes shows that the loader has taken a buffer for the file. update()
    // must not run from here to Stop(), or tag 4 would be completed and the last check would fail.
    ASSERT_TRUE(WaitUntil([&] { return MemTool::AllocatedBytes() > allocated; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // into the completed list
    service_->Stop();
    EXPECT_EQ(log_.FreesOf(4), 1);
    EXPECT_TRUE(log_.CompletedOf(4).empty());
}

// A caller whose Free() asks for another file, as a batch whose end starts the
// next batch does.
class AskAgainOnFree final : public IResourceLoadListner {
public:
    explicit AskAgainOnFree(std::function<void()> ask) : ask_(std::move(ask)) {}
    // Nothing is recorded here, so these callers do not appear in log_; the tests see just the
    // requests they make.
    void OperationCompleted(unsigned long long, ResLoadInfo&) override {}
    void Free() override {
        // ask_ is a member, so it has to run before the object deletes itself.
        ask_();
        delete this;
    }

private:
    // A private destructor keeps this type off the stack and leaves Free() as the one way to
    // destroy it.
    ~AskAgainOnFree() = default;
    std::function<void()> ask_;
};

TEST_F(ServiceLifecycleTest, RequestsMadeFromAFreeDuringStopStayPendingAndAreServedLater) {
    constexpr int kCallers = 20;
    for (int i = 0; i < kCallers; ++i) {
        // Captured by value below, because the callback runs long after this loop pass has ended.
        const std::string later = "/dev/later" + std::to_string(i) + ".txt";
        WriteBytes(root_ / later.substr(1), "later " + std::to_string(i));
        const std::string first = "/dev/first" + std::to_string(i) + ".txt";
        service_->RequestAsyncLoad(first.c_str(), new AskAgainOnFree([this, later, i] { Load(later, i + 1); }), 0,
                                   RES_REQUEST_LOCAL, RES_HTTP_RETRY_NONE, "");
    }
    service_->Stop();  // the loader never ran: every first caller is pending
    // The first callers are not logged, so 0 means that no later caller was freed. The 20 still
    // pending are the later ones, each made while its first caller was being freed.
    EXPECT_EQ(log_.Frees(), 0) << "the requests made meanwhile are not dropped";
    EXPECT_EQ(service_->PendingRequestCount(), size_t(kCallers));

    service_->Start();
    ASSERT_TRUE(PumpUntilFreed(kCallers));
    for (int i = 0; i < kCallers; ++i)
        EXPECT_EQ(log_.Only(i + 1).bytes, "later " + std::to_string(i));
}

TEST_F(ServiceLifecycleTest, RequestsMadeFromAFreeWhileTheServiceGoesAreFreedToo) {
    constexpr int kCallers = 20;
    for (int i = 0; i < kCallers; ++i) {
        const std::string first = "/dev/first" + std::to_string(i) + ".txt";
        service_->RequestAsyncLoad(first.c_str(), new AskAgainOnFree([this, i] {
                                       Load("/dev/later" + std::to_string(i) + ".txt", 2 * i + 1);
                                       // A refused request is normally freed by the next update().
                                       // None will come here, so release() has to free it.
                                       Load("/dev/" + std::string(300, 'x'), 2 * i + 2);  // refused
                                   }),
                                   0, RES_REQUEST_LOCAL, RES_HTTP_RETRY_NONE, "");
    }
    service_->release();
    // release() gives up the test's hold on the service, so the pointer must not be used again.
    service_ = nullptr;
    // Pass i used the tags 2i+1 and 2i+2, so 20 passes cover 1 to 40 without a gap: 1 and 2 for
    // the first, 39 and 40 for the last.
    for (int tag = 1; tag <= 2 * kCallers; ++tag)
        EXPECT_EQ(log_.FreesOf(tag), 1) << tag;
    EXPECT_TRUE(log_.CompletedOrder().empty());
}

TEST_F(ServiceLifecycleTest, AServerCallerJoinedToALocalReadIsNotGivenAStaleCopy) {
    struct Case {
        const char* name;
        bool local_copy;  // outdated copy present, else missing
    };
    for (const Case c : {Case{"outdated", true}, Case{"missing", false}}) {
        SCOPED_TRACE(c.name);
        log_ = CallLog();
        // The first case ends with "served a" stored here. Left in place, it would give the second
        // case a current file instead of a missing one.
        fs::remove(root_ / "res/a.png");
        if (c.local_copy) {
            WriteBytes(root_ / "res/a.png", "stale");
            // Version 5 against the listed 7 marks the copy as outdated.
            int version = 5, unused = 0;
            ASSERT_TRUE(service_->UpdateVersionInfo("res", "/res/a.png", version, unused));
        }
        const size_t gets = server_.Requests().size();
        const uint64_t local = Load("/res/a.png", 1, RES_REQUEST_LOCAL);
        // Both requests are in before Start(), so this caller joins the local read and must be
        // taken out of it again when that read cannot serve it.
        const uint64_t remote = Load("/res/a.png", 2, RES_REQUEST_PACK_OR_HTTP);
        service_->Start();
        ASSERT_TRUE(PumpUntilFreed(2));
        EXPECT_EQ(log_.Only(1).id, local);
        // A local caller accepts an outdated copy. With no file and no fallback thread it fails.
        EXPECT_EQ(log_.Only(1).result, c.local_copy ? RES_LOAD_SUCCESS : RES_LOAD_FAILED);
        EXPECT_EQ(log_.Only(1).bytes, c.local_copy ? "stale" : "");
        EXPECT_EQ(log_.Only(2).id, remote) << "sent again under its own id";
        EXPECT_EQ(log_.Only(2).result, RES_LOAD_SUCCESS);
        EXPECT_EQ(log_.Only(2).bytes, "served a");
        // One download per case: the remote caller alone goes to the server.
        EXPECT_EQ(server_.Requests().size(), gets + 1);
        // Stopping lets the next case queue both of its requests before the loader runs again.
        service_->Stop();
    }
}

TEST_F(ServiceLifecycleTest, RefusedRequestsAreFreedInTheNextUpdate) {
    const std::string tooLong = "/dev/" + std::string(300, 'x');
    EXPECT_EQ(Load(tooLong, 1), 0u);
    // Called directly because a null pointer cannot go through a std::string path.
    EXPECT_EQ(service_->RequestAsyncLoad(nullptr, Listener(2), 0, RES_REQUEST_LOCAL, RES_HTTP_RETRY_NONE, ""), 0u);
    // The file exists and would load, so the malformed digest alone causes the refusal.
    EXPECT_EQ(Load("/dev/local.txt", 3, RES_REQUEST_LOCAL, 0, RES_HTTP_RETRY_NONE, "not a digest"), 0u);
    EXPECT_EQ(Http("", 4), 0u);
    EXPECT_EQ(log_.Frees(), 0) << "never inside the call";
    service_->AbortAsyncLoad(987654321);  // unknown: nothing happens
    service_->update(0);
    // The service was not started, so one update() is enough to free all four refused listeners.
    EXPECT_EQ(log_.Frees(), 4);
    EXPECT_TRUE(log_.CompletedOrder().empty());
}

TEST_F(ServiceLifecycleTest, ARequestMadeInsideOperationCompletedStartsAfresh) {
    service_->Start();
    const uint64_t allocated = MemTool::AllocatedBytes();
    uint64_t inner = 0;
    service_->RequestAsyncLoad("/dev/local.txt", Listener(1, [&](uint64_t, ResLoadInfo&) {
                                   EXPECT_TRUE(service_->IsInCallback());
                                   // The outer request for this path is being delivered at this
                                   // moment. The new one must not join it, since its list of
                                   // callers is already being worked through.
                                   inner = Load("/dev/local.txt", 2);
                               }),
                               0, RES_REQUEST_LOCAL, RES_HTTP_RETRY_NONE, "");
    ASSERT_TRUE(PumpUntilFreed(2));
    EXPECT_FALSE(service_->IsInCallback());
    EXPECT_NE(inner, 0u);
    EXPECT_EQ(log_.Only(2).id, inner);
    EXPECT_EQ(log_.Only(2).bytes, "local");
    // Two reads of 5 bytes make 10; had the inner request shared the first buffer, the difference
    // would be 5.
    EXPECT_EQ(MemTool::AllocatedBytes() - allocated, 2 * std::string("local").size()) << "a second read";
}

// Thousands of requests over a few paths, local and fetched, with cancels made
// at once, from other callbacks (siblings of one request included), and new
// requests for the same path made from inside OperationCompleted.
TEST_F(ServiceLifecycleTest, StressEveryListenerIsFreedOnceAndCompletedAtMostOnceBeforeThat) {
    std::vector<std::string> paths;
    for (int i = 0; i < 20; ++i) {
        paths.push_back("/dev/f" + std::to_string(i) + ".txt");
        WriteBytes(root_ / paths.back().substr(1), std::string(size_t(i + 1), 'x'));
    }
    std::vector<WvfRecord> listed;
    for (int i = 0; i < 4; ++i) {
        const std::string path = "/res/n" + std::to_string(i) + ".png";
        listed.push_back(Record(path, 2));
        server_.Put("/cdn" + path, "net " + std::to_string(i));
        paths.push_back(path);
    }
    WriteList("net", listed);
    // Both /res and /res/n are a prefix of /res/n0.png, but just the "net" list holds that file,
    // so the order in which packs are tried matters.
    service_->AddRawFilePack("/res/n", "net");  // before "res" in name order
    service_->StartHttpThread(2);
    service_->Start();

    // The fixed seed repeats the same sequence of draws, though thread timing still decides which
    // callback uses which draw.
    std::mt19937 random(7);
    std::map<int, uint64_t> idOf;
    std::set<int> cancelledBeforeDelivery;
    std::vector<int> live;  // tags not yet delivered or freed, newest last
    int created = 0;
    int inner = 0;
    const auto cancel = [&](int tag) {
        // Noted before the abort, and just for tags that have had neither call. These must end
        // with no completion, while aborting a tag already delivered carries no such promise.
        if (log_.CompletedOf(tag).empty() && log_.FreesOf(tag) == 0) cancelledBeforeDelivery.insert(tag);
        service_->AbortAsyncLoad(idOf[tag]);
    };
    // A std::function, because the body calls itself by name. The hooks hold it by reference, so
    // it has to outlive every pending request.
    std::function<void(const std::string&, bool)> request = [&](const std::string& path, bool mayPair) {
        const int tag = ++created;
        const bool fetched = path.rfind("/res/", 0) == 0;
        // Of ten values, 0 cancels a random live tag, 1 asks for the path again, and 2 adds a
        // sibling and cancels it from the callback. The other seven just check the result.
        const int behaviour = int(random() % 10);
        const bool paired = behaviour == 2 && mayPair;
        RecordingListener::Hook hook = [&, path, behaviour, paired, tag](uint64_t, ResLoadInfo& info) {
            EXPECT_EQ(info.result, RES_LOAD_SUCCESS) << path;
            if (behaviour == 0 && !live.empty()) cancel(live[random() % live.size()]);
            // The cap ends the chain of requests that make new requests; without a limit the final
            // wait would depend on chance.
            if (behaviour == 1 && inner < 500) {
                ++inner;
                request(path, true);
            }
            if (paired) cancel(tag + 1);  // the sibling registered right after this caller
        };
        idOf[tag] = service_->RequestAsyncLoad(path.c_str(), Listener(tag, hook), uint16_t(random()),
                                               fetched ? RES_REQUEST_PACK_OR_HTTP : RES_REQUEST_LOCAL,
                                               RES_HTTP_RETRY_NONE, "");
        EXPECT_NE(idOf[tag], 0u);
        live.push_back(tag);
        // Callbacks run inside update(), so nothing comes between the two calls and the sibling
        // gets exactly tag + 1. Passing false keeps the sibling from making a pair of its own,
        // which would move the numbers.
        if (paired) request(path, false);
    };
    for (int round = 0; round < 40; ++round) {
        for (int i = 0; i < 100; ++i) {
            request(paths[random() % paths.size()], true);
            // live cannot be empty here, since the request above has just added a tag.
            if (random() % 5 == 0) cancel(live[random() % live.size()]);
        }
        // One update per hundred requests leaves plenty in flight for the next round's requests to
        // join and cancel.
        service_->update(0);
        std::erase_if(live, [&](int tag) { return log_.FreesOf(tag) > 0 || !log_.CompletedOf(tag).empty(); });
    }
    // created is read afresh on each check, because callbacks may still add requests while the
    // queue drains.
    ASSERT_TRUE(PumpUntil([&] { return log_.Frees() == created; })) << log_.Frees() << " of " << created;
    EXPECT_GT(inner, 0);

    std::map<int, int> completions, frees;
    for (const Call& call : log_.calls) {
        if (call.completed) {
            // The log is walked in call order, so a free already counted here means the completion
            // came too late.
            EXPECT_EQ(frees[call.tag], 0) << "OperationCompleted after Free for " << call.tag;
            ++completions[call.tag];
        } else {
            ++frees[call.tag];
        }
    }
    for (int tag = 1; tag <= created; ++tag) {
        EXPECT_EQ(frees[tag], 1) << tag;
        EXPECT_LE(completions[tag], 1) << tag;
        if (cancelledBeforeDelivery.count(tag)) {
            EXPECT_EQ(completions[tag], 0) << tag;
        }
    }
    // Guards against a run that proves little: 4000 passes at one in five make about 800 cancel
    // attempts outside the callbacks.
    EXPECT_GT(cancelledBeforeDelivery.size(), 100u);
    EXPECT_EQ(service_->PendingRequestCount(), 0u);
}

}  // namespace
