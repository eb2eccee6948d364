/*
 * Checks that packages given as a buffer, a single file or a directory become one tree of
 * directories and files, searchable by path and readable as plain bytes. The tests mostly build
 * packages from a path-to-text map, parse them, then look up nodes or read text back through Read.
 * Reading a directory is all or nothing: when one package fails, the tree from the previous
 * successful Init stays in use. Each test has its own analyser, and those that walk a directory
 * have their own TempDir, so they do not depend on running order.
 */
#include <gtest/gtest.h>

#include <string>

#include "diag/Log.h"
#include "diag/LogModule.h"
#include "package_test_support.h"
#include "script/package/PackageAnalyser.h"
#include "util/Md5.h"

namespace {

using namespace pkgtest;

// A failed read does not stop the test: the expectation records the path, and the caller goes on
// to compare whatever text came back.
std::string Read(const PackageAnalyser& analyser, const std::string& path) {
    Bytes out;
    EXPECT_TRUE(analyser.ReadFile(path, out)) << path;
    return ToText(out);
}

TEST(PackageAnalyser, CommittedPackageHoldsItsKnownFiles) {
    Bytes bytes = ReadBytes(KnownPakPath());
    // The digest is asserted before parsing, so an altered package file is reported as such and
    // not mistaken for a parser fault.
    ASSERT_EQ(Md5HexLower(ToText(bytes)), kKnownPakMd5) << "known.pak changed";
    PackageAnalyser analyser;
    ASSERT_TRUE(analyser.ParsePackageFile(KnownPakPath()));
    EXPECT_EQ(analyser.FileCount(), KnownPakFiles().size());
    for (const auto& [path, text] : KnownPakFiles())
        EXPECT_EQ(Read(analyser, path), text);
}

TEST(PackageAnalyser, LookupNormalisesOnlyTheEdges) {
    PackageAnalyser analyser;
    Bytes pak = MakePackage({{"core/main.lua", "main"}, {"core/sub/deep.lua", "deep"}, {"top.lua", "top"}});
    ASSERT_TRUE(analyser.ParsePackageFile(pak.data(), pak.size()));
    const FileNode* node = nullptr;
    // All four spellings reach one node. Slashes at either end are dropped, and so is one leading
    // "../"; the list below shows that two of them are not.
    for (const char* found : {"core/main.lua", "/core/main.lua", "core/main.lua/", "../core/main.lua"}) {
        EXPECT_TRUE(analyser.GetFileNode(found, node)) << found;
        EXPECT_EQ(node->name, "main.lua");
    }
    // Names are case-sensitive, a backslash is no separator, and a directory is not a file, so
    // "core" and "core/sub" miss here although GetDirNode can find such paths.
    for (const char* missing : {"CORE/main.lua", "core/Main.lua", "core", "core/main", "../../core/main.lua",
                                "core\\main.lua", "core/sub", "", "/"})
        EXPECT_FALSE(analyser.GetFileNode(missing, node)) << missing;
    EXPECT_TRUE(analyser.GetFileNode("/core/sub/deep.lua/", node));
    EXPECT_TRUE(analyser.GetFileNode("top.lua", node));

    const DirNode* dir = nullptr;
    // For a directory lookup the empty path means the root itself, while the same empty path is a
    // miss for GetFileNode above.
    ASSERT_TRUE(analyser.GetDirNode("", dir));
    EXPECT_EQ(dir, &analyser.Root());
    ASSERT_TRUE(analyser.GetDirNode("/core/sub/", dir));
    EXPECT_EQ(dir->name, "sub");
    EXPECT_EQ(dir->files.count("deep.lua"), 1u);
    EXPECT_FALSE(analyser.GetDirNode("core/main.lua", dir));
    EXPECT_FALSE(analyser.GetDirNode("Core", dir));
}

TEST(PackageAnalyser, BufferProtocolAndRepeatedReads) {
    PackageAnalyser analyser;
    const std::string text = "return 'hello from a package'\n";
    Bytes pak = MakePackage({{"scripts/a.lua", text}, {"scripts/empty.lua", ""}});
    ASSERT_TRUE(analyser.ParsePackageFile(pak.data(), pak.size()));

    // The size argument works both ways: the caller passes the room it has and gets back the room
    // needed. With a null buffer the call returns false, yet 12345 is replaced by the text's 30
    // bytes.
    uint32_t size = 12345;
    EXPECT_FALSE(analyser.GetFileBuff("scripts/a.lua", nullptr, size));
    EXPECT_EQ(size, text.size());
    // One byte short: 29 bytes of room for 30 of text. The call must refuse and report 30 again,
    // so a caller can resize and retry.
    Bytes buffer(text.size() - 1);
    size = uint32_t(buffer.size());
    EXPECT_FALSE(analyser.GetFileBuff("scripts/a.lua", buffer.data(), size));
    EXPECT_EQ(size, text.size());
    // The same file read again gives the same bytes: the kept bytes are never deciphered in place.
    for (int round = 0; round < 3; ++round) {
        Bytes exact(text.size());
        size = uint32_t(exact.size());
        ASSERT_TRUE(analyser.GetFileBuff("scripts/a.lua", exact.data(), size)) << round;
        EXPECT_EQ(ToText(exact), text);
    }
    // An empty file is still a file: Read expects success and no bytes, unlike the unknown path
    // below.
    EXPECT_EQ(Read(analyser, "scripts/empty.lua"), "");
    size = 1;
    // An unknown path gives false just as a short buffer does, so the return value alone does not
    // tell a caller which of the two happened.
    EXPECT_FALSE(analyser.GetFileBuff("scripts/none.lua", nullptr, size));
}

TEST(PackageAnalyser, DirectoryWalkReadsEveryPackageName) {
    TempDir root;
    std::string pakDir = root / "scriptspak";
    WriteBytes(pakDir + "/a.pak", MakePackage({{"scripts/a.lua", "a"}}));
    WriteBytes(pakDir + "/.pak", MakePackage({{"scripts/dot.lua", "dot"}}));  // 4 characters: counts
    // Two levels down, to show that the walk descends into subdirectories and adds what it finds
    // to the same tree.
    WriteBytes(pakDir + "/sub/deeper/b.pak", MakePackage({{"scripts/b/b.lua", "b"}}));
    // Not packages by name, though their bytes are: never read.
    WriteBytes(pakDir + "/upper.PAK", MakePackage({{"scripts/upper.lua", "x"}}));
    WriteBytes(pakDir + "/c.pak.bak", MakePackage({{"scripts/bak.lua", "x"}}));
    WriteBytes(pakDir + "/pak", MakePackage({{"scripts/short.lua", "x"}}));
    WriteBytes(pakDir + "/notes.txt", ToBytes("not a package"));

    PackageAnalyser analyser;
    ASSERT_TRUE(analyser.Init(pakDir));
    // Seven files lie on disk, but three names end in exactly ".pak". Each of those packages holds
    // one file, so both counts are 3.
    EXPECT_EQ(analyser.PackageCount(), 3u);
    EXPECT_EQ(analyser.FileCount(), 3u);
    EXPECT_EQ(Read(analyser, "scripts/a.lua"), "a");
    EXPECT_EQ(Read(analyser, "scripts/dot.lua"), "dot");
    EXPECT_EQ(Read(analyser, "scripts/b/b.lua"), "b");
    const FileNode* node = nullptr;
    for (const char* absent : {"scripts/upper.lua", "scripts/bak.lua", "scripts/short.lua"})
        EXPECT_FALSE(analyser.GetFileNode(absent, node)) << absent;
}

TEST(PackageAnalyser, MissingOrEmptyDirectoryIsAnEmptyTree) {
    TempDir root;
    PackageAnalyser analyser;
    // The directory does not exist yet. That counts as success with nothing to read, so a setup
    // without packages is no error.
    EXPECT_TRUE(analyser.Init(root / "scriptspak"));
    EXPECT_EQ(analyser.FileCount(), 0u);
    ASSERT_TRUE(PathTool::CreateDirectories(root / "scriptspak/empty/sub"));
    EXPECT_TRUE(analyser.Init(root / "scriptspak"));
    EXPECT_EQ(analyser.PackageCount(), 0u);
    EXPECT_TRUE(analyser.Root().files.empty());
    // The tree mirrors paths stored inside packages, not folders on disk, so "empty/sub" leaves no
    // node behind.
    EXPECT_TRUE(analyser.Root().dirs.empty());
}

TEST(PackageAnalyser, FailedInitKeepsTheLastGoodTree) {
    TempDir root;
    std::string pakDir = root / "scriptspak";
    WriteBytes(pakDir + "/game.pak", MakePackage({{"scripts/main.lua", "good"}}));
    PackageAnalyser analyser;
    ASSERT_TRUE(analyser.Init(pakDir));

    // The same path in two packages.
    WriteBytes(pakDir + "/more/other.pak",
               MakePackage({{"scripts/extra.lua", "x"}, {"/scripts/main.lua", "dup"}}));
    // "/scripts/main.lua" and "scripts/main.lua" are the same path once the leading slash is
    // dropped, so the two packages clash. The checks below show that nothing of the failed
    // attempt, not even the unrelated extra.lua, reaches the tree in use.
    EXPECT_FALSE(analyser.Init(pakDir));
    EXPECT_EQ(Read(analyser, "scripts/main.lua"), "good");
    const FileNode* node = nullptr;
    EXPECT_FALSE(analyser.GetFileNode("scripts/extra.lua", node));

    // A package that is not one.
    std::remove((pakDir + "/more/other.pak").c_str());
    // The clashing package was removed first, so this Init can fail only because of the garbage
    // file.
    WriteBytes(pakDir + "/zz.pak", ToBytes("garbage that is no package at all"));
    EXPECT_FALSE(analyser.Init(pakDir));
    EXPECT_EQ(Read(analyser, "scripts/main.lua"), "good");

    // Repaired: the new tree replaces the old one.
    WriteBytes(pakDir + "/zz.pak", MakePackage({{"scripts/zz.lua", "zz"}}));
    // The text changes from "good" to "new" so that a stale tree could not pass the check below.
    WriteBytes(pakDir + "/game.pak", MakePackage({{"scripts/main.lua", "new"}}));
    ASSERT_TRUE(analyser.Init(pakDir));
    EXPECT_EQ(Read(analyser, "scripts/main.lua"), "new");
    EXPECT_EQ(Read(analyser, "scripts/zz.lua"), "zz");
}

TEST(PackageAnalyser, DuplicatesWithinOnePackageAndEmptyNamesAreRejected) {
    // The keys in a pair differ as raw strings, so the map keeps both and they collide only once
    // slashes are normalised: "d//a.lua/" becomes "d/a.lua". The last three sets have a path with
    // no file name left.
    for (const auto& files : std::vector<std::map<std::string, std::string>>{
             {{"a.lua", "1"}, {"/a.lua", "2"}},
             {{"d/a.lua", "1"}, {"d//a.lua/", "2"}},
             {{"", "1"}},
             {{"a//", "1"}},
             {{"/", "1"}},
         }) {
        PackageAnalyser analyser;
        Bytes pak = MakePackage(files);
        EXPECT_FALSE(analyser.ParsePackageFile(pak.data(), pak.size())) << files.begin()->first;
        EXPECT_EQ(analyser.FileCount(), 0u);
        EXPECT_EQ(analyser.PackageCount(), 0u);
    }
}

TEST(PackageAnalyser, KeyMustMatchTheWriter) {
    Bytes pak = MakePackage({{"scripts/k.lua", "keyed"}}, 0x12345678);
    PackageAnalyser wrong;
    // With the wrong key the parse itself fails, so a key mismatch shows up before any file is
    // read.
    EXPECT_FALSE(wrong.ParsePackageFile(pak.data(), pak.size()));
    PackageAnalyser right(0x12345678);
    ASSERT_TRUE(right.ParsePackageFile(pak.data(), pak.size()));
    // A key change after reading does not spoil what was read with the old key.
    right.SetKey(package::kDefaultKey);
    EXPECT_EQ(Read(right, "scripts/k.lua"), "keyed");
}

TEST(PackageAnalyser, EntriesPastTheListingLimitAreLogged) {
    TempDir root;
    std::string pakDir = root / "scriptspak";
    // The limit is 1024, so this makes 1030 entries and 6 are skipped. They are text files:
    // entries count towards the limit whether or not they are packages.
    const size_t files = PackageAnalyser::kMaxFilesPerDir + 6;
    for (size_t i = 0; i < files; ++i)
        WriteBytes(pakDir + "/note" + std::to_string(i) + ".txt", {});
    LogModule module;
    ASSERT_TRUE(module.Init());
    // The log has to be open before Init, which writes the warning, and closed before client.log
    // is read back.
    CCOpenLog(&module, root.path().c_str());
    PackageAnalyser analyser;
    // Going past the limit is reported in the log but does not make Init fail.
    EXPECT_TRUE(analyser.Init(pakDir));
    CCCloseLog();
    module.Release();
    std::string log = ToText(ReadBytes(root / "client.log"));
    EXPECT_NE(log.find("holds more than 1024 files or directories; 6 skipped"), std::string::npos) << log;
}

}  // namespace
