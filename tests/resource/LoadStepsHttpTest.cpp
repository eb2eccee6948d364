/*
 * Runs the load step for plain HTTP requests and for downloads saved to disk, and checks the
 * outcome, the result code and the written file. Run returns the ResStepOutcome and fills bytes
 * with the body or a "<result N>" text. In these tests a failed transfer ends as kFailed, while a
 * save path that is refused or cannot be written ends as kDone.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "ResTestServer.h"
#include "load_steps_support.h"

namespace {

using stepstest::HttpRequest;

// Plain requests (kind 1) and downloads saved below the game root (kind 3).
class HttpStepTest : public stepstest::ServedStepTest {
protected:
    void SetUp() override {
        ServedStepTest::SetUp();
        // The game root lies one level below the temporary folder, so a path that climbed out of
        // it would land in root_, where a test can look for it.
        host_.game_root = root_ / "game";
        std::filesystem::create_directories(host_.game_root);
    }
};

TEST_F(HttpStepTest, PlainRequestGivesTheBodyOrResult8) {
    server_.Put("/cgi/get.php", "ANSWER");
    std::string bytes;
    ResLoadInfo ok = HttpRequest(server_.Url("/cgi/get.php"), "get.php", RES_REQUEST_HTTP);
    EXPECT_EQ(Run(ok, bytes), ResStepOutcome::kSuccess);
    EXPECT_EQ(bytes, "ANSWER");

    ResLoadInfo missing = HttpRequest(server_.Url("/cgi/none.php"), "none.php", RES_REQUEST_HTTP);
    EXPECT_EQ(Run(missing, bytes), ResStepOutcome::kFailed);
    // SendHttpResRequest on its own reports 5 for a missing file; the step turns that into 8 for a
    // plain request.
    EXPECT_EQ(bytes, "<result 8>");

    const std::string down = "http://127.0.0.1:" + std::to_string(ResTestServer::ClosedPort()) + "/cgi/get.php";
    // Opened after the missing file's request, so the single line counted below belongs to the
    // refused connection.
    packtest::LogCapture log;
    ResLoadInfo refused = HttpRequest(down, "get.php", RES_REQUEST_HTTP);
    EXPECT_EQ(Run(refused, bytes), ResStepOutcome::kFailed);
    EXPECT_EQ(bytes, "<result 8>");
    EXPECT_EQ(log.Count({"res_load_info->request_type[1] path[", "]   ExcuteHttpResRequest Fail"}), 1u);
}

TEST_F(HttpStepTest, SavedDownloadLandsBelowTheGameRootAndKeepsItsBytes) {
    server_.Put("/files/pkg.zip", "ZIPDATA");
    // The folders dl and new do not exist yet, so saving has to create them.
    ResLoadInfo info = HttpRequest(server_.Url("/files/pkg.zip"), "pkg.zip", RES_REQUEST_HTTP_SAVE, "/dl/new/pkg.zip");
    std::string bytes;
    EXPECT_EQ(Run(info, bytes), ResStepOutcome::kSuccess);
    EXPECT_EQ(bytes, "ZIPDATA");
    EXPECT_EQ(packtest::ReadBytes(host_.game_root + "/dl/new/pkg.zip"), "ZIPDATA");
    // One request, with no version added to the caller's own URL.
    EXPECT_EQ(server_.Requests(), std::vector<std::string>{"/files/pkg.zip"});

    // Without a URL of its own the path is fetched from the resource server.
    server_.Put("/cdn/dl/res.bin", "RES");
    ResLoadInfo resource = HttpRequest("", "", RES_REQUEST_HTTP_SAVE, "/dl/res.bin");
    resource.path_info.version = 9;
    EXPECT_EQ(Run(resource, bytes), ResStepOutcome::kSuccess);
    EXPECT_EQ(packtest::ReadBytes(host_.game_root + "/dl/res.bin"), "RES");
    EXPECT_EQ(server_.Requests().back(), "/cdn/dl/res.bin?v1=9");
}

TEST_F(HttpStepTest, SavePathsOutsideTheGameRootAreRefusedWithoutARequest) {
    server_.Put("/files/pkg.zip", "ZIPDATA");
    // "/dl/../../outside.zip" goes into dl, back to the root and then above it. "/dl/..", "/" and
    // the empty path name no file below the root.
    for (const char* savePath : {"/../outside.zip", "/dl/../../outside.zip", "/dl/..", "//outside.zip",
                                 "/C:/outside.zip", "/http://host/outside.zip", "/", ""}) {
        packtest::LogCapture log;
        ResLoadInfo info = HttpRequest(server_.Url("/files/pkg.zip"), "pkg.zip", RES_REQUEST_HTTP_SAVE, savePath);
        std::string bytes;
        EXPECT_EQ(Run(info, bytes), ResStepOutcome::kDone) << savePath;
        EXPECT_EQ(bytes, "<result 8>") << savePath;
        EXPECT_EQ(log.Count({"refused path outside root ["}), 1u) << savePath;
    }
    // The server does hold this file, so an empty list shows that the path was refused before
    // anything was sent.
    EXPECT_TRUE(server_.Requests().empty());
    EXPECT_FALSE(std::filesystem::exists(root_ / "outside.zip"));
}

TEST_F(HttpStepTest, DownloadThatCannotBeSavedIsFreedAndDone) {
    server_.Put("/files/pkg.zip", std::string(50000, 'z'));
    // A folder with content already has the target's name, so the download succeeds but the file
    // cannot be written.
    std::filesystem::create_directories(host_.game_root + "/dl/pkg.zip/inner");
    ResLoadInfo info = HttpRequest(server_.Url("/files/pkg.zip"), "pkg.zip", RES_REQUEST_HTTP_SAVE, "/dl/pkg.zip");
    std::string bytes;
    EXPECT_EQ(Run(info, bytes), ResStepOutcome::kDone);
    EXPECT_EQ(bytes, "<result 8>");

    // A failed download may be retried, and keeps the download's own result.
    server_.Remove("/files/pkg.zip");
    // This save path is usable, so the failure comes from the download alone, and its 5 is not
    // replaced by 8.
    ResLoadInfo missing = HttpRequest(server_.Url("/files/pkg.zip"), "pkg.zip", RES_REQUEST_HTTP_SAVE, "/dl/x.zip");
    EXPECT_EQ(Run(missing, bytes), ResStepOutcome::kFailed);
    EXPECT_EQ(bytes, "<result 5>");
}

}  // namespace
