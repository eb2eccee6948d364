// The language table's manager in C++: synchronous reads from the application
// package, refused paths, the delegate form and completions of superseded loads.
#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>

#include "eng/Services.h"
#include "render/RenderTestSupport.h"
#include "text/CCLanguageManager.h"

namespace {

// Drives the shared CCLanguageManager in two ways: through synchronous loads of a real file in a
// temporary directory, and through load requests whose completions the test delivers by hand with
// onLoadCompleted. The fixture points file lookup at that directory and resets the manager before
// and after each test, since the one instance outlives them. CountingDelegate records each
// batchLoadFinish call, so a test can check both how many came and what they reported.
struct CountingDelegate : LanguageManagerDelegate {
    void batchLoadFinish(bool ok) override { results.push_back(ok); }
    std::vector<bool> results;
};

class LanguageManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id in the name keeps test processes that run at the same time out of each
        // other's files.
        dir_ = std::filesystem::temp_directory_path() / ("lang_test_" + std::to_string(getpid()));
        std::filesystem::create_directories(dir_ / "lang");
        // The stream is a temporary, destroyed at the end of this statement, so the file is
        // flushed and closed before a test reads it.
        std::ofstream(dir_ / "lang" / "plain.xml") << "<root><words key=\"a\">one</words></root>";
        eng::FileUtils::shared().setAssetsPath(dir_.string());
        manager_->reset();
    }
    void TearDown() override {
        manager_->reset();
        eng::FileUtils::shared().setAssetsPath("");
        std::filesystem::remove_all(dir_);
    }
    std::filesystem::path dir_;
    CCLanguageManager* manager_ = CCLanguageManager::sharedInstance();
};

TEST_F(LanguageManagerTest, SynchronousReadsFromThePackageAndRefusedPaths) {
    ASSERT_TRUE(manager_->SyncLoadLanguageFile("lang/plain.xml"));
    ASSERT_NE(manager_->getStringByKey("a"), nullptr);
    EXPECT_EQ(*manager_->getStringByKey("a"), "one");
    EXPECT_EQ(manager_->getStringByKey("b"), nullptr);
    // A leading "/" names the package's top; ".." never leaves it.
    EXPECT_TRUE(manager_->SyncLoadLanguageFile("/lang/plain.xml"));
    // The load just before left "a" in the table, so the first refused path also shows that a
    // failed load clears the old entries instead of keeping them.
    for (const char* path : {"../lang/plain.xml", "lang/../../etc/hostname", "", "lang/missing.xml"}) {
        EXPECT_FALSE(manager_->SyncLoadLanguageFile(path)) << path;
        EXPECT_TRUE(manager_->table().empty()) << path;
    }
    manager_->updateStringForKey("k", "v");
    EXPECT_EQ(*manager_->getStringByKey("k"), "v");
}

TEST_F(LanguageManagerTest, DelegateIsToldOnceAndOnlyForTheLatestLoad) {
    rendertest::LogCapture log;
    CountingDelegate delegate;
    EXPECT_FALSE(manager_->isLoaded());
    manager_->loadLanguageFile("/res/lang/a.xml", &delegate);
    // isLoaded turns true with the request itself; no completion has reached the delegate yet.
    EXPECT_TRUE(manager_->isLoaded());
    CountingDelegate other;
    manager_->loadLanguageFile("/res/lang/b.xml", &other);
    const std::string words = "<root><words key=\"t\">T</words></root>";
    // The first request's completion is dropped unseen; the second's tells the
    // delegate set first, which stays in place.
    manager_->onLoadCompleted(manager_->currentLoad() - 1, true, words.data(), words.size(), "/res/lang/a.xml");
    EXPECT_TRUE(delegate.results.empty());
    EXPECT_TRUE(manager_->table().empty());
    manager_->onLoadCompleted(manager_->currentLoad(), true, words.data(), words.size(), "/res/lang/b.xml");
    EXPECT_EQ(delegate.results, std::vector<bool>{true});
    EXPECT_EQ(*manager_->getStringByKey("t"), "T");
    // The captured lines are joined into one string so that the message is found whatever else was
    // logged around it.
    const std::string lines = [&] {
        std::string all;
        for (const std::string& line : log.Finish()) all += line + "\n";
        return all;
    }();
    EXPECT_NE(lines.find("assertion failed:(m_delegate == NULL && m_nScriptCallback == 0) CANNOT load language file twice!"),
              std::string::npos)
        << lines;
    EXPECT_TRUE(other.results.empty());
}

}  // namespace
