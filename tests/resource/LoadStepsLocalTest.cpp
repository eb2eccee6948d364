/*
 * Checks loads from local packs through ResLoadSteps::ExcuteSimpleResRequest: when a stored copy
 * counts as outdated, what a missing file gives, and how stored xml is expanded. The fixture
 * writes a version list, opens a SqliteFilePack over the same folder and registers it with the
 * host. Store then puts in a copy with a chosen version, and Load returns its bytes or "<result
 * N>". The last test uses a RawFilePack instead, to follow the buffer of a packaged file.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "eng/Services.h"
#include "load_steps_support.h"
#include "resource/pack/PackFiles.h"
#include "resource/pack/RawFilePack.h"
#include "resource/pack/SqliteFilePack.h"

namespace {

using packtest::Bytes;
using packtest::Info;
using packtest::Record;
using stepstest::MemToolBalance;
using stepstest::TakeBytes;

// A database pack "res" over "/res" whose list names a.png, tmp and xml files at version 3.
class LocalLoadTest : public MemToolBalance {
protected:
    void SetUp() override {
        MemToolBalance::SetUp();
        // The list is on disk before the pack is created, so the pack can find it whenever it
        // reads it.
        packtest::WriteBytes(PackVersionListPath(root_.path(), "res"),
                             packtest::BuildWvf({Record("/res/a.png", 3), Record("/res/%tmp%/t.png", 3),
                                                 Record("/res/ui.xml", 3)},
                                                true));
        pack_ = std::make_unique<SqliteFilePack>("res", root_.path());
        pack_->SetVirtualRootPathList({"/res"});
        host_.packs = {pack_.get()};
        host_.game_root = root_.path();
    }
    // ASSERT_TRUE needs a function that returns void, and a failure leaves Store but not the
    // calling test.
    void Store(const std::string& path, const std::string& bytes, int version) {
        ASSERT_TRUE(pack_->WriteFile(Info(path), Bytes(bytes), int(bytes.size()), version, ""));
    }
    // Result and bytes of a local load of path.
    std::string Load(const std::string& path, bool* ok = nullptr) {
        ResLoadInfo info = stepstest::Request(path, RES_REQUEST_LOCAL);
        const bool loaded = ResLoadSteps::ExcuteSimpleResRequest(host_, info);
        if (ok) *ok = loaded;
        EXPECT_EQ(loaded, info.result == RES_LOAD_SUCCESS);
        return TakeBytes(info);
    }

    // The order of these members matters: they are destroyed from last to first, so the host goes
    // before the pack it points to, and the pack before its folder.
    packtest::TempDir root_;
    std::unique_ptr<SqliteFilePack> pack_;
    stepstest::FakeStepHost host_;
};

TEST_F(LocalLoadTest, OutdatedCopiesFailOnlyWhileFallbackThreadsRun) {
    struct Case {
        const char* path;
        int local_version;
        bool fallback;
        std::string expected;
    } cases[] = {
        {"/res/a.png", 3, true, "LOCAL"},
        {"/res/a.png", 2, true, "<result 1>"},  // lower than the list
        {"/res/a.png", 4, true, "<result 1>"},  // higher than the list
        {"/res/a.png", 2, false, "LOCAL"},      // nobody could fetch it: the local bytes
        {"/res/unlisted.png", 2, true, "LOCAL"},
        {"/res/%tmp%/t.png", 2, true, "LOCAL"},  // scratch copies are never outdated
    };
    for (const Case& c : cases) {
        // Several cases share /res/a.png, so each one stores its own copy again to set the version
        // it needs.
        Store(c.path, "LOCAL", c.local_version);
        host_.fallback = c.fallback;
        EXPECT_EQ(Load(c.path), c.expected) << c.path << " local " << c.local_version << " fallback " << c.fallback;
    }
}

TEST_F(LocalLoadTest, MissingFilesAndPathsOfNoPackFailWithOneLine) {
    // The first path lies below the pack's root but was not stored; the second lies below no
    // pack's root.
    for (const char* path : {"/res/never.png", "/other/a.png"}) {
        packtest::LogCapture log;
        // Starts as true, so the false expected below has to come from the load.
        bool ok = true;
        EXPECT_EQ(Load(path, &ok), "<result 1>") << path;
        EXPECT_FALSE(ok);
        EXPECT_EQ(log.Count({"res_load_info->request_type[0] path[", path, "] ExcuteSimpleResRequest   Error"}), 1u);
    }
}

TEST_F(LocalLoadTest, StoredXmlIsInflatedAndABrokenOneFails) {
    // Version 3 equals the list, so the version check cannot be what decides this test.
    Store("/res/ui.xml", stepstest::Compress("<ui/>"), 3);
    EXPECT_EQ(Load("/res/ui.xml"), "<ui/>");
    // The same text without compression must fail: xml in a pack is not passed through as plain
    // text.
    Store("/res/ui.xml", "<ui/>", 3);
    EXPECT_EQ(Load("/res/ui.xml"), "<result 1>");
}

// The application package's copy reaches the caller in a request buffer that
// MemTool frees: the totals stay equal and the bytes end in a zero.
TEST_F(LocalLoadTest, PackagedFileBuffersAreMemToolBuffers) {
    packtest::TempDir assets;
    packtest::WriteBytes(assets / "raw/packaged.txt", "from the package");
    eng::FileUtils& files = eng::FileUtils::shared();
    // The FileUtils object is shared by the whole process, so the old path is kept here and put
    // back at the end for later tests.
    const std::string previous = files.assetsPath();
    files.setAssetsPath(assets.path());
    RawFilePack raw("raw", root_.path(), root_ / "tmp");
    raw.SetVirtualRootPathList({"/raw"});
    host_.packs = {&raw};
    // Taken just before the load, so the difference below is the load's own allocation.
    const uint64_t allocated = MemTool::AllocatedBytes();
    ResLoadInfo info = stepstest::Request("/raw/packaged.txt", RES_REQUEST_LOCAL);
    EXPECT_TRUE(ResLoadSteps::ExcuteSimpleResRequest(host_, info));
    // The text has 16 characters and exactly 16 bytes are counted, so the closing zero is not part
    // of the total.
    EXPECT_EQ(MemTool::AllocatedBytes() - allocated, std::string("from the package").size());
    EXPECT_EQ(TakeBytes(info), "from the package");
    files.setAssetsPath(previous);
}

}  // namespace
