// The requester against the fault server: the callbacks, header and cookie
// access, connection reuse and the log lines of failures.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "diag/Log.h"
#include "diag/LogModule.h"
#include "http/HttpRequester.h"
#include "http/HttpTimeBudget.h"
#include "httpclient_fault_server.h"

namespace {

// Runs one HttpRequester per test against a fault server that the whole suite shares. Get writes
// the path and timeout into setting_ and calls Request, and setting_ lives as long as the test, so
// a callback or cap set once also applies to later calls. Steps and Control record what the
// requester reports. They are reached through untyped user pointers, so they must outlive the
// requests that use them.
struct Steps {
    std::vector<std::string> seen;
    std::vector<std::string> paths;
    static void Record(void* user, const char* path, const char* step) {
        static_cast<Steps*>(user)->seen.push_back(step);
        static_cast<Steps*>(user)->paths.push_back(path);
    }
};

// The answer steers the transfer: 0 goes on, a negative value stops it, and a positive value is a
// pause in milliseconds.
struct Control {
    int answer = 0;
    int calls = 0;
    int64_t bytes = 0;
    int64_t announced = 0;
    static int Call(void* user, int64_t bytes, int64_t contentLength) {
        Control* self = static_cast<Control*>(user);
        ++self->calls;
        // The pieces are summed, while the announced length is just overwritten with the latest
        // value.
        self->bytes += bytes;
        self->announced = contentLength;
        return self->answer;
    }
};

class HttpRequesterTest : public ::testing::Test {
protected:
    // Static because GoogleTest runs it once, before the first test; the tests share this one
    // server and must not depend on its earlier requests.
    static void SetUpTestSuite() { server_ = new HttpFaultServer(); }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }
    void SetUp() override {
        // A fatal failure here makes GoogleTest skip the test body, so no request goes to a port
        // that does not exist.
        ASSERT_GT(server_->Port(), 0) << "python3 could not run the fault server";
        requester_.Reset(server_->Url().c_str());
    }
    void TearDown() override {
        // Still true only when a test ended between StartLog and LogText; then the log is closed
        // and its directory removed here.
        if (logging_) {
            CCCloseLog();
            log_.Release();
            std::filesystem::remove_all(logDir_);
        }
    }

    int Get(const char* path, uint32_t timeout = 5000) {
        setting_.path = path;
        setting_.timeout = timeout;
        return requester_.Request(setting_);
    }

    void StartLog() {
        // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/httpclient_log_XXXXXX";
        logDir_ = mkdtemp(pattern);
        ASSERT_TRUE(log_.Init());
        CCOpenLog(&log_, logDir_.c_str());
        logging_ = true;
    }
    // Ends logging before it reads the file and deletes the directory afterwards, so a test can
    // call it once, after its last request. Clearing logging_ keeps TearDown from closing the log
    // again.
    std::string LogText() {
        CCCloseLog();
        log_.Release();
        logging_ = false;
        std::ifstream in(logDir_ + "/client.log");
        std::stringstream text;
        text << in.rdbuf();
        std::filesystem::remove_all(logDir_);
        return text.str();
    }

    static HttpFaultServer* server_;
    HttpRequester requester_;
    RequestSetting setting_;
    LogModule log_;
    std::string logDir_;
    bool logging_ = false;
};

HttpFaultServer* HttpRequesterTest::server_ = nullptr;

}  // namespace

TEST_F(HttpRequesterTest, StepsAreNotifiedInOrder) {
    Steps steps;
    setting_.step_notify = &Steps::Record;
    setting_.step_notify_user = &steps;
    ASSERT_EQ(Get("/redirect/1"), 0);
    EXPECT_STREQ(requester_.GetContent(), "landed");
    // The second request has no DNS or connect step because the redirect is followed on the
    // connection already open.
    const std::vector<std::string> expected = {
        "Request Started",      "DNS Finished",     "Socket Connect Finished", "Send Request Data Finished",
        "Recv Header Finished", "Redirect Started", "Request Started",         "Send Request Data Finished",
        "Recv Header Finished", "All Successed"};
    EXPECT_EQ(steps.seen, expected);
    // The callback is given the path that was asked for, even during the redirected request.
    for (const std::string& path : steps.paths) EXPECT_EQ(path, "/redirect/1");

    steps.seen.clear();
    EXPECT_EQ(Get("/status/404"), kHttpNotFound);
    EXPECT_EQ(steps.seen.back(), "Recv Data Failed");
    // After an error status the connection is not kept.
    EXPECT_FALSE(requester_.Connected());

    steps.seen.clear();
    // Nothing is expected to listen on port 1, so the request fails while connecting.
    requester_.Reset("http://127.0.0.1:1");
    EXPECT_EQ(Get("/ok/1"), kHttpFailed);
    EXPECT_EQ(steps.seen.back(), "Connect Failed");
}

TEST_F(HttpRequesterTest, ReceiveControlSeesProgressAndCanStop) {
    Control control;
    setting_.recv_ctrl = &Control::Call;
    setting_.recv_ctrl_user = &control;
    ASSERT_EQ(Get("/slow/20000"), 0);
    EXPECT_GE(control.calls, 1);
    EXPECT_LT(control.bytes, 20000);  // not called for the piece that completes the body
    EXPECT_EQ(control.announced, 20000);
    EXPECT_EQ(requester_.GetContentLen(), 20000);

    // Assigning a fresh value resets the counters but keeps the address, so recv_ctrl_user still
    // points at this object.
    control = Control();
    control.answer = -1;
    EXPECT_EQ(Get("/slow/20000"), kHttpStopped);
    // The first negative answer ends the transfer, so there is no second call.
    EXPECT_EQ(control.calls, 1);
    EXPECT_FALSE(requester_.Connected());

    // A pause is taken from the budget: one 300 ms pause does not fit into 200 ms.
    control = Control();
    control.answer = 300;
    uint64_t started = HttpTimeBudget::NowMs();
    EXPECT_EQ(Get("/slow/20000", 200), kHttpBodyTimeout);
    EXPECT_LT(HttpTimeBudget::NowMs() - started, 400u);
}

TEST_F(HttpRequesterTest, HeaderLinesAndCookiesAreReadable) {
    ASSERT_EQ(Get("/cookies"), 0);
    EXPECT_STREQ(requester_.GetReplyCode(), "200");
    // Names are matched without regard to case, whatever spelling the server used.
    EXPECT_STREQ(requester_.GetHeaderInfo("content-length"), "2");
    EXPECT_STREQ(requester_.GetHeaderInfo("SET-COOKIE"), requester_.GetHeaderInfo("Set-Cookie"));
    EXPECT_EQ(requester_.GetHeaderInfo("X-Missing"), nullptr);
    std::string raw = requester_.GetHeaderBuff();
    // rfind with position 0 can match only at the start, which makes this a prefix test.
    EXPECT_EQ(raw.rfind("HTTP/1.1 200 OK\r\n", 0), 0u);
    EXPECT_EQ(raw.substr(raw.size() - 4), "\r\n\r\n");  // the header only, not the body

    const HttpCookie* sid = requester_.GetCookie("sid");
    ASSERT_NE(sid, nullptr);
    EXPECT_EQ(sid->value, "abc123");
    EXPECT_EQ(sid->path, "/game");
    EXPECT_FALSE(sid->secure);
    const HttpCookie* lang = requester_.GetCookie("lang");
    ASSERT_NE(lang, nullptr);
    EXPECT_EQ(lang->value, "zh");
    EXPECT_EQ(lang->domain, "example.org");
    EXPECT_TRUE(lang->secure);
    // Max-Age is an attribute of a cookie and must not turn up as a cookie of its own.
    EXPECT_EQ(requester_.GetCookie("Max-Age"), nullptr);
}

TEST_F(HttpRequesterTest, KeptConnectionsAreReusedAndDroppedWhenSpoilt) {
    for (int i = 0; i < 5; ++i) ASSERT_EQ(Get("/ok/100"), 0);
    EXPECT_EQ(requester_.ConnectCount(), 1);
    // The body is cut to the 10 bytes expected, but the connection is given up: leftover bytes
    // would be taken for the start of the next reply.
    ASSERT_EQ(Get("/surplus/10"), 0);
    EXPECT_EQ(requester_.GetContentLen(), 10);
    EXPECT_FALSE(requester_.Connected());
    ASSERT_EQ(Get("/ok/3"), 0);
    EXPECT_EQ(requester_.ConnectCount(), 2);
    // A server that keeps only 2 seconds is left 3 seconds early, that is at once.
    ASSERT_EQ(Get("/keepalive-timeout/2"), 0);
    ASSERT_EQ(Get("/ok/3"), 0);
    EXPECT_EQ(requester_.ConnectCount(), 3);
    // Another host (here another spelling of the address) closes the connection.
    requester_.Reset(("http://localhost:" + std::to_string(server_->Port())).c_str());
    // Checked before any new request, so it is Reset itself that drops the connection.
    EXPECT_FALSE(requester_.Connected());
}

TEST_F(HttpRequesterTest, FailuresAreLogged) {
    StartLog();
    EXPECT_EQ(Get("/loop"), kHttpFailed);
    EXPECT_EQ(Get("/status/500"), kHttpServerError);
    // The short timeout is what the log line below must quote as [150 ms].
    EXPECT_EQ(Get("/stall-header", 150), kHttpHeaderTimeout);
    EXPECT_EQ(Get("/big-header"), kHttpFailed);
    std::string log = LogText();
    // Each text is searched for anywhere in the log, so neither the order nor anything else on the
    // line matters.
    for (const char* line : {
             "HttpRequester::Redirect error, too many redirects, hostname [127.0.0.1]",
             "HttpRequester::RecvData error, server error, reply code [500], hostname [127.0.0.1]",
             "HttpRequester::RecvData error, recv data timeout, timeout [150 ms], hostname [127.0.0.1]",
             "HttpRequester::RecvData error, header current length is larger than max length[8192], hostname "
             "[127.0.0.1]",
             "HttpRequester::Request error, recv data failed, hostname [127.0.0.1]",
         })
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
}

TEST_F(HttpRequesterTest, CapsOfTheSettingApply) {
    setting_.max_redirects = 2;
    // The limit is inclusive: with 2 allowed, two redirects succeed and a third fails.
    EXPECT_EQ(Get("/redirect/2"), 0);
    EXPECT_EQ(Get("/redirect/3"), kHttpFailed);
    setting_.max_redirects = RequestSetting::kDefaultMaxRedirects;
    setting_.max_body_bytes = 1000;
    EXPECT_EQ(Get("/ok/1000"), 0);
    EXPECT_EQ(Get("/ok/1001"), kHttpFailed);
    // The cap holds for compressed and chunked replies as well as for plain ones.
    EXPECT_EQ(Get("/gzip/1001"), kHttpFailed);
    EXPECT_EQ(Get("/chunked/1001"), kHttpFailed);
    // A query that makes the URL longer than 2048 bytes is refused before anything is sent.
    std::string value(2100, 'q');
    setting_.query_pairs[0] = {"k", value.c_str()};
    EXPECT_EQ(Get("/ok/1"), kHttpFailed);
}
