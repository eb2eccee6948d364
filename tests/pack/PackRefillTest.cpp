// A pack whose database lost its rows (damaged and set aside, or cut to
// nothing) remembers it across launches until an update has brought its files
// back, and says so in one level-2 line per launch.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "pack/PackTestSupport.h"
#include "pack/RawSqlite.h"
#include "resource/pack/PackFiles.h"
#include "resource/pack/RawFilePack.h"
#include "resource/pack/SqliteFilePack.h"

namespace {

using namespace packtest;

struct Damage {
    const char* name;
    std::function<void(const std::string& db)> apply;
};

void CutTo(const std::string& db, uintmax_t size) { std::filesystem::resize_file(db, size); }

const Damage kDamages[] = {
    {"truncated", [](const std::string& db) { CutTo(db, std::filesystem::file_size(db) / 2); }},
    {"cut to nothing", [](const std::string& db) { CutTo(db, 0); }},
    {"not a database", [](const std::string& db) { WriteBytes(db, std::string(8192, 'x')); }},
    {"another schema", [](const std::string& db) { RawSqlite(db).Exec("update own_version set version = 1"); }},
};

class PackRefillTest : public ::testing::Test {
protected:
    std::string DbPath() const { return SqlitePackDbPath(root_.path(), "main"); }
    std::string Marker() const { return DbPath() + ".refill"; }

    // One launch: opens the pack and reports what it found and logged.
    struct Launch {
        bool awaits;
        std::string read;
        size_t notes;
    };
    Launch Open(const std::function<void(SqliteFilePack&)>& more = nullptr) {
        LogCapture log;
        Launch launch{};
        {
            SqliteFilePack pack("main", root_.path());
            launch.awaits = pack.AwaitsRefill();
            launch.read = Take(pack.ReadFile(Info("/res/a.bin")));
            if (more) more(pack);
        }
        launch.notes = log.Count({"(Maintance)", "pack main: its files are missing"});
        return launch;
    }

    TempDir root_;
};

TEST_F(PackRefillTest, ALostDatabaseAwaitsItsFilesUntilTheyAreBack) {
    for (const Damage& damage : kDamages) {
        SCOPED_TRACE(damage.name);
        std::filesystem::remove_all(root_ / "pack");
        {
            SqliteFilePack pack("main", root_.path());
            ASSERT_TRUE(pack.WriteFile(Info("/res/a.bin"), Bytes("abc"), 3, 4, ""));
        }
        EXPECT_FALSE(Open().awaits) << "a sound database reopens as it was";
        damage.apply(DbPath());

        Launch damaged = Open();
        EXPECT_TRUE(damaged.awaits);
        EXPECT_EQ(damaged.read, "<result 2>");
        EXPECT_EQ(damaged.notes, 1u);
        EXPECT_TRUE(std::filesystem::exists(Marker()));

        // Later launches, before any update brought the files: still missing, still said.
        Launch later = Open([](SqliteFilePack& pack) { pack.RefillDone(); });
        EXPECT_TRUE(later.awaits);
        EXPECT_EQ(later.notes, 1u);
        EXPECT_FALSE(std::filesystem::exists(Marker()));
        Launch whole = Open();
        EXPECT_FALSE(whole.awaits);
        EXPECT_EQ(whole.notes, 0u);
    }
}

TEST_F(PackRefillTest, ANewDatabaseHasLostNothing) {
    SqliteFilePack fresh("main", root_.path());
    EXPECT_FALSE(fresh.AwaitsRefill());
    EXPECT_FALSE(std::filesystem::exists(Marker()));
}

// A loose-file pack keeps its files, but without its rows every one counts as missing.
TEST_F(PackRefillTest, ALooseFilePackWhoseRowsAreLostAwaitsItsFilesToo) {
    {
        RawFilePack pack("loose", root_.path(), root_.path() + "/tmp");
        ASSERT_TRUE(pack.WriteFile(Info("/res/a.bin"), Bytes("abc"), 3, 4, ""));
    }
    CutTo(RawPackDbPath(root_.path(), "loose"), 0);
    RawFilePack pack("loose", root_.path(), root_.path() + "/tmp");
    EXPECT_TRUE(pack.AwaitsRefill());
}

}  // namespace
