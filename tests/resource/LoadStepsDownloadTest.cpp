/*
 * Drives ResLoadSteps::SendHttpResRequest and checks the address it asks for, its second try after
 * a time-out, the time-out it passes on, the MD5 comparison and the count of received bytes. Most
 * tests go through Send, which downloads from a test server whose /cdn folder is the host's remote
 * root, and turns the record into its body or a "<result N>" text. Where exact HTTP codes or
 * arguments matter, a ScriptedRequester takes the place of the real one and records what it was
 * given.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <memory>
#include <string>

#include "ResTestServer.h"
#include "load_steps_support.h"
#include "util/Md5.h"

namespace {

using stepstest::MemToolBalance;
using stepstest::Request;
using stepstest::RequesterPtr;
using stepstest::ScriptedRequester;
using stepstest::TakeBytes;

class DownloadTest : public MemToolBalance {
protected:
    void SetUp() override {
        MemToolBalance::SetUp();
        host_.remote_url = server_.Url("/cdn");
    }
    // Result and bytes of one download of info.
    std::string Send(ResLoadInfo& info) {
        const bool ok = ResLoadSteps::SendHttpResRequest(host_, *requester_, info);
        // Checked for each download made through Send: the return value and info.result must tell
        // the same story.
        EXPECT_EQ(ok, info.result == RES_LOAD_SUCCESS);
        return TakeBytes(info);
    }

    ResTestServer server_;
    stepstest::FakeStepHost host_;
    RequesterPtr requester_{IHttpRequester::Create()};
};

TEST_F(DownloadTest, ResourceUrlIsTheRemoteRootThePathAndTheVersion) {
    server_.Put("/cdn/res/a%20b.png", "PNG");
    // The path is put in order before it is sent: the backslash becomes a slash, the doubled slash
    // becomes one, and the space is escaped as %20.
    ResLoadInfo info = Request("\\res//a b.png");
    info.path_info.version = 12;
    EXPECT_EQ(Send(info), "PNG");
    ASSERT_EQ(server_.Requests().size(), 1u);
    EXPECT_EQ(server_.Requests()[0], "/cdn/res/a%20b.png?v1=12");
}

TEST_F(DownloadTest, VersionZeroAsksWithTheCurrentUnixTime) {
    server_.Put("/cdn/res/a.png", "PNG");
    ResLoadInfo info = Request("/res/a.png");
    // Reading the clock before and after the request keeps the test valid when the second changes
    // in between.
    const unsigned before = unsigned(std::time(nullptr));
    EXPECT_EQ(Send(info), "PNG");
    const unsigned after = unsigned(std::time(nullptr));
    ASSERT_EQ(server_.Requests().size(), 1u);
    const std::string target = server_.Requests()[0];
    const std::string prefix = "/cdn/res/a.png?v1=";
    // This has to stop the test on a mismatch, because std::stoul below throws when no digits
    // follow.
    ASSERT_EQ(target.compare(0, prefix.size(), prefix), 0) << target;
    const unsigned asked = unsigned(std::stoul(target.substr(prefix.size())));
    EXPECT_GE(asked, before);
    EXPECT_LE(asked, after);
}

TEST_F(DownloadTest, PlainRequestsAskBesideTheCallersUrlWithItsPairs) {
    server_.Put("/cgi/get.php", "ANSWER");
    struct Case {
        bool url_in_request_info;
        int pair_count;
        const char* expected;
    } cases[] = {{true, 2, "/cgi/get.php?a=1&b=x+y"}, {true, 1, "/cgi/get.php?a=1"}, {false, 0, "/cgi/get.php"}};
    for (const Case& c : cases) {
        ResLoadInfo info = stepstest::HttpRequest(server_.Url("/cgi/get.php"), "get.php", RES_REQUEST_HTTP);
        ASSERT_TRUE(AddHttpRequestPair(info.request_info, "a", "1"));
        ASSERT_TRUE(AddHttpRequestPair(info.request_info, "b", "x y"));
        ASSERT_TRUE(AddHttpRequestPair(info.request_info, "c", "3"));
        // Three pairs are stored, but the count decides how many are sent: with 2 the query is
        // a=1&b=x+y and c is left out. A space in a value becomes a plus sign, unlike the %20 in a
        // path.
        info.request_info.pair_count = uint8_t(c.pair_count);
        // With this field empty the request must still reach /cgi/get.php, so the address has to
        // come from what HttpRequest stored elsewhere in the record.
        if (!c.url_in_request_info) info.request_info.url[0] = 0;
        // The server's list of requests grows across the cases, so each case counts from here.
        const size_t before = server_.Requests().size();
        EXPECT_EQ(Send(info), "ANSWER");
        ASSERT_EQ(server_.Requests().size(), before + 1);
        EXPECT_EQ(server_.Requests().back(), c.expected);
    }
}

TEST_F(DownloadTest, ExpectedMd5MustMatchInEitherCase) {
    server_.Put("/cdn/res/a.png", "PNG bytes");
    const std::string good = Md5HexLower("PNG bytes");
    std::string upper = good;
    for (char& ch : upper) ch = char(std::toupper(static_cast<unsigned char>(ch)));
    struct Case {
        std::string md5;
        std::string expected;
    } cases[] = {{good, "PNG bytes"}, {upper, "PNG bytes"}, {Md5HexLower("other"), "<result 5>"}};
    for (const Case& c : cases) {
        ResLoadInfo info = Request("/res/a.png");
        info.path_info.version = 1;
        // Exactly the 32 digits are copied, without a terminating zero. The third case brings the
        // digest of another text, and its download fails although the body arrives.
        std::memcpy(info.path_info.md5, c.md5.data(), 32);
        info.path_info.has_md5 = true;
        EXPECT_EQ(Send(info), c.expected) << c.md5;
    }
}

TEST_F(DownloadTest, FailuresGiveResult5AndAnEmptyBodyIsASuccess) {
    server_.Put("/cdn/res/empty.png", "");
    ResLoadInfo empty = Request("/res/empty.png");
    // An empty body gives an empty string here, which stays distinct from the "<result 5>" of a
    // failure.
    EXPECT_EQ(Send(empty), "");
    ResLoadInfo missing = Request("/res/missing.png");
    EXPECT_EQ(Send(missing), "<result 5>");
    EXPECT_EQ(server_.CountFor("/cdn/res/missing.png"), 1u) << "a 404 is not a time-out: no second try";
    // Changed last, because the two requests above still need the server.
    host_.remote_url = "http://127.0.0.1:" + std::to_string(ResTestServer::ClosedPort());
    ResLoadInfo down = Request("/res/a.png");
    EXPECT_EQ(Send(down), "<result 5>");
}

TEST_F(DownloadTest, ReceivedBytesAreCountedAndStepsOfListsAreLogged) {
    const std::string body(300000, 'w');
    server_.Put("/cdn/res/list.wvf", body);
    server_.Put("/cdn/res/a.png", "PNG");
    packtest::LogCapture log;
    ResLoadInfo list = Request("/res/list.wvf");
    EXPECT_EQ(Send(list), body);
    EXPECT_EQ(host_.downloaded.load(), int64_t(body.size()));
    ResLoadInfo plain = Request("/res/a.png");
    EXPECT_EQ(Send(plain), "PNG");
    // The counter adds up over downloads: 300000 bytes of the list and 3 of the picture make
    // 300003.
    EXPECT_EQ(host_.downloaded.load(), int64_t(body.size() + 3));
    EXPECT_GT(log.Count({"StepNotifyFun res_name [res/list.wvf] step_name [All Successed]"}), 0u);
    EXPECT_EQ(log.Count({"StepNotifyFun res_name [res/a.png]"}), 0u);
}

// Time-out codes get one immediate second try; other errors none.
TEST_F(DownloadTest, TimeOutsAreTriedOnceMore) {
    // The codes are the answers given in order, and calls is the number of tries they should
    // cause. Two header time-outs give 2 calls and not 3, because the second try is the last one
    // whatever it returns.
    struct Case {
        std::vector<int> codes;
        size_t calls;
        bool ok;
    } cases[] = {
        {{kHttpConnectTimeout, kHttpOk}, 2, true}, {{kHttpSendTimeout, kHttpOk}, 2, true},
        {{kHttpHeaderTimeout, kHttpHeaderTimeout}, 2, false}, {{kHttpBodyTimeout, kHttpFailed}, 2, false},
        {{kHttpFailed}, 1, false}, {{kHttpServerError}, 1, false}, {{kHttpStopped}, 1, false},
        {{kHttpNotFound}, 1, false}, {{kHttpOk}, 1, true},
    };
    for (const Case& c : cases) {
        ScriptedRequester scripted(c.codes);
        ResLoadInfo info = Request("/res/a.png");
        // A fixed version keeps the query the same for both tries; version 0 would put the current
        // time there.
        info.path_info.version = 7;
        EXPECT_EQ(ResLoadSteps::SendHttpResRequest(host_, scripted, info), c.ok) << c.codes[0];
        EXPECT_EQ(scripted.calls, c.calls) << c.codes[0];
        // The count must match before the loop below uses it as an index.
        ASSERT_EQ(scripted.resets.size(), c.calls) << "every try starts from the base URL";
        for (size_t i = 0; i < c.calls; ++i) {
            EXPECT_EQ(scripted.resets[i], host_.remote_url);
            EXPECT_EQ(scripted.paths[i], "res/a.png");
            EXPECT_EQ(scripted.queries[i], "v1=7");
            EXPECT_EQ(scripted.recv_orders[i], 0) << "the download is never paused or stopped";
        }
        EXPECT_EQ(TakeBytes(info), c.ok ? "body" : "<result 5>");
    }
}

TEST_F(DownloadTest, OnlyPlainAndSaveRequestsBringTheirOwnTimeOut) {
    // A value of -1 selects the default, while 0 is passed on as 0 and does not count as unset.
    // The pack and local kinds get the default even when the record says 2500.
    struct Case {
        int32_t kind;
        int32_t timeout_ms;
        uint32_t expected;
    } cases[] = {
        {RES_REQUEST_PACK_OR_HTTP, 2500, ResLoadSteps::kResourceTimeoutMs},
        {RES_REQUEST_LOCAL, 2500, ResLoadSteps::kResourceTimeoutMs},
        {RES_REQUEST_HTTP, 2500, 2500},
        {RES_REQUEST_HTTP, -1, ResLoadSteps::kResourceTimeoutMs},
        {RES_REQUEST_HTTP_SAVE, 0, 0},
        {RES_REQUEST_HTTP_SAVE, -1, ResLoadSteps::kResourceTimeoutMs},
    };
    for (const Case& c : cases) {
        ScriptedRequester scripted({kHttpOk});
        // The scripted requester gives the answer, so nothing has to listen at this address.
        ResLoadInfo info = c.kind == RES_REQUEST_HTTP || c.kind == RES_REQUEST_HTTP_SAVE
                               ? stepstest::HttpRequest("http://127.0.0.1:1/x/y.php", "y.php", c.kind, "/s/y")
                               : Request("/res/a.png", c.kind);
        info.request_info.timeout_ms = c.timeout_ms;
        EXPECT_TRUE(ResLoadSteps::SendHttpResRequest(host_, scripted, info));
        ASSERT_EQ(scripted.timeouts.size(), 1u);
        EXPECT_EQ(scripted.timeouts[0], c.expected) << "kind " << c.kind << " timeout " << c.timeout_ms;
        TakeBytes(info);
    }
}

// A stalled server ends a plain request with the caller's time-out, not after 15 minutes.
TEST_F(DownloadTest, StalledServerEndsAPlainRequestWithinItsTimeOut) {
    server_.Put("/cgi/slow.php", "LATE");
    // The delay is 15 times the caller's 100 ms, so neither try can get its answer in time.
    server_.SetDelayMs(1500);
    ResLoadInfo info = stepstest::HttpRequest(server_.Url("/cgi/slow.php"), "slow.php", RES_REQUEST_HTTP);
    info.request_info.timeout_ms = 100;
    EXPECT_EQ(Send(info), "<result 5>");
    // The server counts a request even when the client gave up waiting, which makes both tries
    // visible.
    EXPECT_EQ(server_.CountFor("/cgi/slow.php"), 2u) << "the time-out is tried once more";
}

}  // namespace
