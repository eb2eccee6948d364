// CCEngineScriptHelp from a script: loads and HTTP requests through the
// resource service, each handler called once inside update() and then
// released; refused calls answer -1 and never reach the handler.
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../pack/PackTestSupport.h"
#include "resource/ResTestServer.h"
#include "script_res_support.h"
#include "util/Md5.h"

namespace {

// Reads in binary so that no byte is translated. A file that cannot be opened gives an empty
// string, which then fails the comparison with the expected body.
std::string ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

class ScriptResHelpTest : public ScriptResTest {
protected:
    void SetUp() override {
        ScriptResTest::SetUp();
        // Added before any script runs, so each test can put files into "/media" and ask for them
        // straight away.
        ASSERT_TRUE(service_->AddSqliteFilePack("/media", "media"));
        // Handlers record every call: calls[name] counts, results[name] keeps the last code.
        Run("calls, results = {}, {}\n"
            "function Handler(name)\n"
            "  return function(result)\n"
            "    calls[name] = (calls[name] or 0) + 1\n"
            "    results[name] = result\n"
            "  end\n"
            "end");
    }

    // Stores the address in the Lua global URL, which the scripts join with a path. It has to be
    // called before the first script that uses it.
    void SetServerUrl(const ResTestServer& server) { Run("URL = '" + server.Url() + "'"); }
};

TEST_F(ScriptResHelpTest, RequestAsyncLoadDeliversOnceInUpdateAndReleasesTheHandler) {
    PutPackFile("media", "/media/ui/a.txt", "alpha");
    // The handler's only reference is the service's; its upvalue reports when it is collected.
    Run("collected = false\n"
        "do\n"
        "  local watch = newproxy(true)\n"
        "  getmetatable(watch).__gc = function() collected = true end\n"
        "  local handler = Handler('pack')\n"
        "  local function report(r) local _ = watch; handler(r) end\n"
        "  packId = CCEngineScriptHelp:RequestAsyncLoad('/media/ui/a.txt', report, 65509)\n"
        "end\n"
        "helper = CCEngineScriptHelp:create()\n"
        "missingId = helper:RequestAsyncLoad('/media/ui/missing.txt', Handler('missing'), 11)");
    EXPECT_EQ("true", Eval("packId > 0 and missingId > 0 and packId ~= missingId"));

    // The loader thread finishes on its own; the handler waits for the frame loop.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // The wait above runs no update, so even a load that is long finished must not have reached
    // the script.
    EXPECT_EQ("nil", Eval("calls.pack"));

    ASSERT_TRUE(UpdateUntil("calls.pack ~= nil and calls.missing ~= nil"));
    // Updates a little longer, so that a handler called twice would be caught by the counts below.
    UpdateFor(50);
    EXPECT_EQ("1", Eval("calls.pack"));
    // A file that was read gives 0, and one missing from the pack gives 1. Both reach the handler
    // the same way.
    EXPECT_EQ("0", Eval("results.pack"));
    EXPECT_EQ("1", Eval("calls.missing"));
    EXPECT_EQ("1", Eval("results.missing"));
    EXPECT_EQ(0u, service_->PendingRequestCount());

    // If the service kept the handler registered, its upvalue would stay reachable and the flag
    // false. Collecting twice leaves nothing waiting on the finalisers run by the first pass.
    Run("collectgarbage('collect') collectgarbage('collect')");
    EXPECT_EQ("true", Eval("collected")) << "the handler stays registered after its call";
}

TEST_F(ScriptResHelpTest, PackResourceFromTheServerIsCheckedAgainstTheDigestInAnyCase) {
    ResTestServer server;
    server.Put("/res/net/good.txt", "good bytes");
    server.Put("/res/net/bad.txt", "bad bytes");
    // Lists both files for the pack "net" while no data for them is stored locally, so their bytes
    // have to come from the server.
    packtest::WriteBytes(root_ + "/version/remote/net.wvf",
                         packtest::BuildWvf({packtest::Record("/net/good.txt", 4), packtest::Record("/net/bad.txt", 2)},
                                            true));
    ASSERT_TRUE(service_->AddSqliteFilePack("/net", "net"));
    // The resource path is appended to this base, so "/net/good.txt" is fetched as
    // "/res/net/good.txt", the path the server was given above.
    service_->SetRemoteUrlPath(server.Url("/res/"));
    std::string upper = Md5HexLower("good bytes");
    // The cast matters because toupper() is undefined for negative char values. Digits pass
    // through unchanged; only a to f differ from the lower-case digest.
    for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
    Run("CCEngineScriptHelp:RequestAsyncLoad('/net/good.txt', Handler('good'), 1, 2, 0, '" + upper + "')\n"
        "CCEngineScriptHelp:RequestAsyncLoad('/net/bad.txt', Handler('bad'), 1, 2, 0, '" +
        Md5HexLower("other bytes") + "')");
    ASSERT_TRUE(UpdateUntil("calls.good ~= nil and calls.bad ~= nil"));
    EXPECT_EQ("0", Eval("results.good"));
    // The download itself works, but its digest is that of other bytes, so the handler gets 5 and
    // not the code of a failed transfer.
    EXPECT_EQ("5", Eval("results.bad"));
    EXPECT_EQ(1u, server.CountFor("/res/net/good.txt"));
    // Bytes that pass the check are also stored, so the pack can now serve the file by itself.
    EXPECT_EQ(packtest::Take(service_->GetFilePack("net")->ReadFile(ResService::GetRealPathInfo("/net/good.txt"))),
              "good bytes");
}

TEST_F(ScriptResHelpTest, AsyncHttpRequestSendsParamsInKeyOrder) {
    ResTestServer server;
    server.Put("/api/login.php", "welcome");
    SetServerUrl(server);
    Run("id = CCEngineScriptHelp:AsyncHttpRequest(URL .. '/api/login.php', true,"
        " {zeta = 'z', alpha = 2, Mid = 'm', _x = 'u'}, Handler('login'))");
    EXPECT_EQ("true", Eval("id > 0"));
    ASSERT_TRUE(UpdateUntil("calls.login ~= nil"));
    EXPECT_EQ("0", Eval("results.login"));
    ASSERT_EQ(1u, server.Requests().size());
    // Lua tables have no order, so the keys are sorted by byte value: upper case, then underscore,
    // then lower case. The number 2 is sent as text.
    EXPECT_EQ("/api/login.php?Mid=m&_x=u&alpha=2&zeta=z", server.Requests()[0]);
    // post = true is accepted and noted once; the request still goes out as GET.
    int postNotes = 0;
    // Adds one for each line at level 3 that mentions "post". The comparison result is a bool and
    // counts as 0 or 1.
    for (const auto& [level, text] : lines_) postNotes += level == 3 && text.find("post") != std::string::npos;
    EXPECT_EQ(1, postNotes);
}

TEST_F(ScriptResHelpTest, AsyncHttpRequestHonoursItsTimeout) {
    ResTestServer server;
    server.Put("/slow", "late");
    // The answer takes 1500 ms while the request allows 100 ms, a gap wide enough that a slow
    // machine does not blur the two outcomes.
    server.SetDelayMs(1500);
    SetServerUrl(server);
    // With the time-out ignored the answer would arrive, late, with result 0.
    Run("CCEngineScriptHelp:AsyncHttpRequest(URL .. '/slow', false, nil, Handler('slow'), 0, 100)");
    ASSERT_TRUE(UpdateUntil("calls.slow ~= nil"));
    EXPECT_EQ("8", Eval("results.slow"));
}

TEST_F(ScriptResHelpTest, SaveFileWritesUnderTheRootReplacingWhatWasThere) {
    ResTestServer server;
    // The length is given because the body holds a zero byte, at which a plain C string would end:
    // three letters, the zero, three letters and 0xff make 8.
    const std::string body("bin\0ary\xff", 8);
    server.Put("/files/blob.bin", body);
    SetServerUrl(server);
    // Longer than the new body on purpose. A write that did not cut the old file would leave its
    // tail behind and fail the comparison.
    WriteTextFile(root_ + "/dl/sub/blob.bin", "an older and longer copy");
    // The parent of this one is a file, so it cannot be written.
    WriteTextFile(root_ + "/dl/plain", "x");

    Run("saved = CCEngineScriptHelp:AsyncHttpRequestSaveFile(URL .. '/files/blob.bin', false, nil,"
        " 'dl/sub/blob.bin//', Handler('saved'))\n"
        "blocked = CCEngineScriptHelp:AsyncHttpRequestSaveFile(URL .. '/files/blob.bin', false, nil,"
        " 'dl/plain/blob.bin', Handler('blocked'))\n"
        "missing = CCEngineScriptHelp:AsyncHttpRequestSaveFile(URL .. '/files/none.bin', false, nil,"
        " 'dl/none.bin', Handler('missing'))");
    // All three calls are taken at first, since neither the blocked folder nor the missing file is
    // known yet. Those failures come through the handlers.
    EXPECT_EQ("true", Eval("saved > 0 and blocked > 0 and missing > 0"));
    ASSERT_TRUE(UpdateUntil("calls.saved ~= nil and calls.blocked ~= nil and calls.missing ~= nil"));

    EXPECT_EQ("0", Eval("results.saved"));
    // The path was given with two trailing slashes, which are dropped, so the file is found under
    // its plain name.
    EXPECT_EQ(body, ReadFileBytes(root_ + "/dl/sub/blob.bin"));
    // The transfer succeeded and only the write failed, yet the handler sees the same code as for
    // a failed download. The log line is what tells them apart.
    EXPECT_EQ("8", Eval("results.blocked"));
    EXPECT_TRUE(LoggedContaining("fwrite [" + root_ + "/dl/plain/blob.bin] errno["));
    // A failed download writes nothing.
    EXPECT_EQ("8", Eval("results.missing"));
    EXPECT_FALSE(std::filesystem::exists(root_ + "/dl/none.bin"));
}

TEST_F(ScriptResHelpTest, SaveFileOutsideTheRootIsRefused) {
    ResTestServer server;
    server.Put("/files/blob.bin", "data");
    SetServerUrl(server);
    // The paths climb out at once, climb out after entering a folder, start at the file system's
    // root, and start with backslashes. In the second, "dl/.." cancels out and the next ".."
    // leaves the root.
    for (const char* path : {"../escape.bin", "dl/../../escape.bin", "/tmp/escape.bin", "\\\\escape.bin"}) {
        SCOPED_TRACE(path);
        // Lua's long brackets take the text literally, so the backslashes reach the call
        // unchanged.
        Run(std::string("r = CCEngineScriptHelp:AsyncHttpRequestSaveFile(URL .. '/files/blob.bin', false, nil, [[") +
            path + "]], Handler('escape'))");
        EXPECT_EQ("-1", Eval("r"));
    }
    // Gives a request that was started in spite of the refusal time to reach the server, the
    // handler or the disk before the checks.
    UpdateFor(200);
    EXPECT_EQ("nil", Eval("calls.escape"));
    EXPECT_TRUE(server.Requests().empty());
    // This is where "../escape.bin" would have landed, one level above the root.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(root_).parent_path() / "escape.bin"));
}

// One row per rule: the call, and whether it is taken (boundary values) or refused.
struct CallRow {
    // Shown by SCOPED_TRACE when a row fails, so it should name the one rule the row is about.
    const char* rule;
    const char* call;  // Lua expression; F is a counting handler, H a helper
    bool accepted;
};

// Limits come in pairs, the last accepted length next to the first refused one: '/' plus 254
// letters is 255 and passes, one more is refused. A new refused row should break a single rule,
// and a new accepted row must lead to one handler call, since the test counts both.
const CallRow kCallRows[] = {
    {"nil path", "H:RequestAsyncLoad(nil, F, 1)", false},
    {"path of 256", "H:RequestAsyncLoad('/' .. string.rep('p', 255), F, 1)", false},
    {"path of 255", "H:RequestAsyncLoad('/' .. string.rep('p', 254), F, 1)", true},
    {"kind 1", "H:RequestAsyncLoad('/media/a', F, 1, 1)", false},
    {"kind 3", "H:RequestAsyncLoad('/media/a', F, 1, 3)", false},
    {"kind as text", "H:RequestAsyncLoad('/media/a', F, 1, 'two')", false},
    {"kind 2", "H:RequestAsyncLoad('/media/b', F, 1, 2, 9)", true},
    {"md5 of 31", "H:RequestAsyncLoad('/media/a', F, 1, 0, 0, string.rep('a', 31))", false},
    {"md5 not hex", "H:RequestAsyncLoad('/media/a', F, 1, 0, 0, string.rep('g', 32))", false},
    {"md5 upper case", "H:RequestAsyncLoad('/media/c', F, 1, 0, 0, string.rep('AB', 16))", true},
    {"load handler not a function", "H:RequestAsyncLoad('/media/a', 'F', 1)", false},
    {"nil url", "H:AsyncHttpRequest(nil, false, nil, F)", false},
    {"url of 256", "H:AsyncHttpRequest(UrlOf(256), false, nil, F)", false},
    {"url of 255", "H:AsyncHttpRequest(UrlOf(255), false, nil, F)", true},
    {"file name of 64", "H:AsyncHttpRequest(URL .. '/' .. string.rep('f', 64), false, nil, F)", false},
    {"file name of 63", "H:AsyncHttpRequest(URL .. '/' .. string.rep('f', 63), false, nil, F)", true},
    {"key of 64", "H:AsyncHttpRequest(URL .. '/k', false, {[string.rep('k', 64)] = 1}, F)", false},
    {"key of 63", "H:AsyncHttpRequest(URL .. '/k', false, {[string.rep('k', 63)] = 1}, F)", true},
    {"value of 512", "H:AsyncHttpRequest(URL .. '/v', false, {v = string.rep('v', 512)}, F)", false},
    {"value of 511", "H:AsyncHttpRequest(URL .. '/v', false, {v = string.rep('v', 511)}, F)", true},
    {"11 pairs", "H:AsyncHttpRequest(URL .. '/p', false, Pairs(11), F)", false},
    {"10 pairs", "H:AsyncHttpRequest(URL .. '/p', false, Pairs(10), F)", true},
    {"http handler not a function", "H:AsyncHttpRequest(URL .. '/h', false, nil, 5)", false},
    {"save path with ..", "H:AsyncHttpRequestSaveFile(URL .. '/s', false, nil, 'a/../b', F)", false},
    {"absolute save path", "H:AsyncHttpRequestSaveFile(URL .. '/s', false, nil, '/b', F)", false},
    {"nil save path", "H:AsyncHttpRequestSaveFile(URL .. '/s', false, nil, nil, F)", false},
    {"save handler not a function", "H:AsyncHttpRequestSaveFile(URL .. '/s', false, nil, 'b', {})", false},
    {"save url of 256", "H:AsyncHttpRequestSaveFile(UrlOf(256), false, nil, 'b', F)", false},
};

TEST_F(ScriptResHelpTest, RefusedCallsReturnMinusOneAndLogOnce) {
    ResTestServer server;
    SetServerUrl(server);
    // UrlOf(n) pads the folder part so that the whole is n long: #URL + 1 + (n - #URL - 62) + 1 +
    // 60 = n. Its file name of 60 stays below the limit of 63, so only the total length is tested.
    Run("H = CCEngineScriptHelp:create()\n"
        "taken = 0\n"
        "F = function() taken = taken + 1 end\n"
        "function Pairs(n) local t = {} for i = 1, n do t['k' .. i] = i end return t end\n"
        "function UrlOf(n) return URL .. '/' .. string.rep('d', n - #URL - 62) .. '/' .. string.rep('f', 60) end");
    // Guards the helper itself. A wrong length here would make the rows on either side of the
    // limit meaningless.
    ASSERT_EQ("255", Eval("#UrlOf(255)"));
    int accepted = 0;
    for (const CallRow& row : kCallRows) {
        SCOPED_TRACE(row.rule);
        // Taken anew for each row, so lines logged by earlier rows do not count against this one.
        const int errorsBefore = LinesAtLevel(1);
        Run(std::string("r = ") + row.call);
        if (row.accepted) {
            ++accepted;
            EXPECT_EQ("true", Eval("r > 0"));
            EXPECT_EQ(errorsBefore, LinesAtLevel(1));
        } else {
            EXPECT_EQ("-1", Eval("r"));
            // Exactly one more error line: a refusal must be logged, but not once by each check it
            // passes through.
            EXPECT_EQ(errorsBefore + 1, LinesAtLevel(1));
        }
    }
    // Only the accepted calls are ever answered (missing pack files, 404s).
    ASSERT_TRUE(UpdateUntil("taken >= " + std::to_string(accepted)));
    // Keeps updating after the expected number is reached, so that a late call for a refused row
    // would push the count past it.
    UpdateFor(200);
    EXPECT_EQ(std::to_string(accepted), Eval("taken"));
}

TEST_F(ScriptResHelpTest, CancelIsAcceptedAndTheAnswerStillComes) {
    PutPackFile("media", "/media/x.txt", "x");
    // The cancel is called with a dot, so the id is its first argument and no helper object is
    // passed.
    Run("id = CCEngineScriptHelp:RequestAsyncLoad('/media/x.txt', Handler('x'), 1)\n"
        "CCEngineScriptHelp.CancelAsyncHttpRequest(id)");
    ASSERT_TRUE(UpdateUntil("calls.x ~= nil"));
    // The cancel has no effect on the load: the handler is still called, and with the success
    // code.
    EXPECT_EQ("0", Eval("results.x"));
}

}  // namespace
