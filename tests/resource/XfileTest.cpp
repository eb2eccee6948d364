/*
 * Exercises file access on disk and in memory, the streams that put strings and integers on top of
 * it, and the path helpers. Apart from the name tests, each test works in its own temporary
 * directory, which is made before it and deleted with its contents afterwards. Inputs are mostly
 * written with SaveDataToFile and read back through ReadWhole, so a fault in either shows up in
 * several tests. The stream tests write into a growing memory file and read the same bytes through
 * a read-only view.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "resource/PathTool.h"
#include "resource/XFile.h"
#include "resource/XFileHelper.h"
#include "resource/XMemFile.h"
#include "resource/XMemFileReadOnly.h"
#include "resource/XStream.h"

namespace {

class XFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the six X characters, so this has to be a writable
        // array and not a pointer to a literal.
        char pattern[] = "/tmp/xfile_test_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { XFileHelper::DeleteFileOrDirectory(dir_); }
    std::string Path(const std::string& rel) const { return dir_ + "/" + rel; }

    std::string dir_;
};

std::vector<unsigned char> ReadWhole(const std::string& path) {
    XFile file;
    std::vector<unsigned char> out;
    // EXPECT and not ASSERT, because ASSERT returns without a value and so fits void functions
    // alone. A failed open is reported and the function still returns.
    EXPECT_TRUE(file.Open(path, "rb")) << path;
    EXPECT_TRUE(file.ReadAll(out));
    return out;
}

TEST_F(XFileTest, FileReadWriteSeek) {
    XFile file;
    // "wb+" empties or creates the file and also allows reading, which the Read below needs.
    ASSERT_TRUE(file.Open(Path("a.bin"), "wb+"));
    EXPECT_EQ(file.Write("hello world", 11), 11u);
    EXPECT_EQ(file.GetFileSize(), 11);
    EXPECT_EQ(file.GetCurrentPos(), 11);
    ASSERT_TRUE(file.Seek(6, SEEK_SET));
    char buf[8] = {};
    // Position 6 of 11 leaves 5 bytes, so asking for 8 gives a short count. The zeroed buffer
    // supplies the terminator for the string comparison.
    EXPECT_EQ(file.Read(buf, 8), 5u);
    EXPECT_STREQ(buf, "world");
    EXPECT_TRUE(file.SeektoBegin());
    EXPECT_EQ(file.GetCurrentPos(), 0);
    EXPECT_TRUE(file.SeektoEnd());
    EXPECT_EQ(file.GetCurrentPos(), 11);
    file.Close();
    EXPECT_EQ(file.GetFileSize(), -1);
    // Opening does not create the missing parent directory.
    EXPECT_FALSE(file.Open(Path("missing/x"), "rb"));
}

TEST_F(XFileTest, ReadAllCrossesItsStep) {
    // 262161 bytes: two blocks of 128 KiB and 17 more, so the last read is a short one.
    std::vector<unsigned char> bytes(128 * 1024 * 2 + 17);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(i * 31);
    ASSERT_TRUE(PathTool::SaveDataToFile(Path("big.bin"), bytes.data(), bytes.size()));
    EXPECT_EQ(ReadWhole(Path("big.bin")), bytes);
}

TEST_F(XFileTest, MemFileGrowsAndLoads) {
    XMemFile mem;
    EXPECT_EQ(mem.Write("abc", 3), 3u);
    ASSERT_TRUE(mem.Seek(1, SEEK_SET));
    EXPECT_EQ(mem.Write("XYZ", 3), 3u);  // overwrites one byte, grows by two
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(mem.Data()), mem.Size()), "aXYZ");
    // The size is 4, so position 5 lies beyond the end and is refused, as is a negative one.
    EXPECT_FALSE(mem.Seek(5, SEEK_SET));
    EXPECT_FALSE(mem.Seek(-1, SEEK_SET));
    // Shrinking cuts the contents to 2 bytes and pulls the position, left at 4 by the last write,
    // back to the new end.
    ASSERT_TRUE(mem.SetCapacity(2));
    EXPECT_EQ(mem.GetCurrentPos(), 2);
    EXPECT_EQ(mem.GetFileSize(), 2);
    mem.Reset();
    EXPECT_EQ(mem.Size(), 0u);

    ASSERT_TRUE(PathTool::SaveDataToFile(Path("m.txt"), "from file", 9));
    ASSERT_TRUE(mem.LoadFromFile(Path("m.txt")));
    char buf[16] = {};
    // Loading leaves the position at the start, so the whole text is read without a seek.
    EXPECT_EQ(mem.Read(buf, sizeof buf), 9u);
    EXPECT_STREQ(buf, "from file");
    EXPECT_FALSE(mem.LoadFromFile(Path("absent")));
}

TEST_F(XFileTest, StreamStringsRoundTrip) {
    XMemFile mem;
    XWriteStream out(mem);
    ASSERT_TRUE(out.Write(std::string("scripts/main.lua")));
    ASSERT_TRUE(out.Write(std::string()));
    ASSERT_TRUE(out.Write(int32_t(-7)));
    // Built after the last write, since growing the memory file can change what Data() and Size()
    // return.
    XMemFileReadOnly view(mem.Data(), mem.Size());
    XReadStream in(view);
    std::string a, b;
    int32_t n = 0;
    ASSERT_TRUE(in.Read(a));
    ASSERT_TRUE(in.Read(b));
    ASSERT_TRUE(in.Read(n));
    EXPECT_EQ(a, "scripts/main.lua");
    EXPECT_EQ(b, "");
    EXPECT_EQ(n, -7);
    // The three values take 28 bytes: 4 + 16 for the first string, 4 for the empty one and 4 for
    // the integer. One more read has to fail.
    EXPECT_EQ(view.Remaining(), 0u);
    EXPECT_FALSE(in.Read(n));
}

TEST_F(XFileTest, StreamRefusesLengthsTheBufferDoesNotHold) {
    // The first four bytes are a little-endian signed length. 5 with four bytes following is one
    // too many, four 0xFF are -1, and FF FF FF 7F is 2147483647. The last case ends inside the
    // length itself.
    struct Case {
        std::vector<unsigned char> bytes;
        const char* what;
    } cases[] = {
        {{5, 0, 0, 0, 'a', 'b', 'c', 'd'}, "one byte short"},
        {{0xFF, 0xFF, 0xFF, 0xFF, 'a'}, "negative"},
        {{0xFF, 0xFF, 0xFF, 0x7F, 'a'}, "2 GiB"},
        {{3, 0, 0}, "cut length"},
    };
    for (const Case& c : cases) {
        XMemFileReadOnly view(c.bytes.data(), c.bytes.size());
        XReadStream in(view);
        std::string text;
        EXPECT_FALSE(in.Read(text)) << c.what;
        // A refused read must not leave the position past the end of the buffer.
        EXPECT_LE(view.GetCurrentPos(), view.GetFileSize());
    }
    // The limit from the other side: a length of 4 with exactly 4 bytes behind it is accepted.
    std::vector<unsigned char> exact{4, 0, 0, 0, 'a', 'b', 'c', 'd'};
    XMemFileReadOnly view(exact.data(), exact.size());
    XReadStream in(view);
    std::string text;
    EXPECT_TRUE(in.Read(text));
    EXPECT_EQ(text, "abcd");
    EXPECT_EQ(view.Write("x", 1), 0u);
}

TEST_F(XFileTest, SaveDataToFileReplacesAndCreatesDirectories) {
    std::string target = Path("deep/er/file.bin");
    ASSERT_TRUE(PathTool::SaveDataToFile(target, "first version", 13));
    // Shorter than the first version on purpose: 3 bytes over 13 would leave a tail if the old
    // contents were not cut off.
    ASSERT_TRUE(PathTool::SaveDataToFile(target, "2nd", 3));
    EXPECT_EQ(ReadWhole(target), (std::vector<unsigned char>{'2', 'n', 'd'}));
    unsigned size = 0;
    EXPECT_TRUE(PathTool::GetFileSize(target, size));
    EXPECT_EQ(size, 3u);
    EXPECT_TRUE(PathTool::IsFileExsit(target));
    EXPECT_TRUE(PathTool::DeleteFile(target));
    EXPECT_FALSE(PathTool::IsFileExsit(target));
    EXPECT_FALSE(PathTool::GetFileSize(target, size));
    // Deleting a missing file is a failure here, whereas DeleteFileOrDirectory counts it as
    // success.
    EXPECT_FALSE(PathTool::DeleteFile(target));
    // A parent that is a file cannot become a directory.
    ASSERT_TRUE(PathTool::SaveDataToFile(Path("plain"), "x", 1));
    EXPECT_FALSE(PathTool::SaveDataToFile(Path("plain/child"), "x", 1));
}

TEST_F(XFileTest, CopyFileCopiesPastOneBuffer) {
    // Larger than the copy buffer, so the copy must take more than one step.
    std::vector<unsigned char> bytes(XFileHelper::kCopyChunk + 4096 + 3);
    // Takes bits 13 to 20 of the product, so the pattern repeats after 2097152 positions and not
    // every 256, which makes a misplaced piece easier to notice.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t((i * 2654435761u) >> 13);
    ASSERT_TRUE(PathTool::SaveDataToFile(Path("client.log"), bytes.data(), bytes.size()));
    // The cache directory does not exist yet; the copy has to create it.
    ASSERT_TRUE(XFileHelper::CopyFile(Path("client.log"), Path("cache/last_client.log")));
    EXPECT_EQ(ReadWhole(Path("cache/last_client.log")), bytes);

    ASSERT_TRUE(PathTool::SaveDataToFile(Path("empty"), "", 0));
    ASSERT_TRUE(XFileHelper::CopyFile(Path("empty"), Path("empty2")));
    EXPECT_TRUE(ReadWhole(Path("empty2")).empty());
    EXPECT_FALSE(XFileHelper::CopyFile(Path("absent"), Path("x")));
    // A failed copy must not leave an empty target behind.
    EXPECT_FALSE(XFileHelper::IsExist(Path("x")));
}

TEST_F(XFileTest, CreateFileAndDeleteTree) {
    ASSERT_TRUE(XFileHelper::CreateFile(Path("t/a/b/c.txt")));
    EXPECT_TRUE(XFileHelper::IsExist(Path("t/a/b/c.txt")));
    EXPECT_TRUE(XFileHelper::IsDirectory(Path("t/a/b")));
    EXPECT_FALSE(XFileHelper::IsDirectory(Path("t/a/b/c.txt")));
    ASSERT_TRUE(XFileHelper::CreateFile(Path("t/d.txt")));
    ASSERT_TRUE(XFileHelper::CreateFile(Path("outside/keep.txt")));
    // A link inside the tree is removed, never followed.
    ASSERT_EQ(symlink(Path("outside").c_str(), Path("t/a/link").c_str()), 0);
    EXPECT_TRUE(XFileHelper::DeleteFileOrDirectory(Path("t")));
    EXPECT_FALSE(XFileHelper::IsExist(Path("t")));
    EXPECT_TRUE(XFileHelper::IsExist(Path("outside/keep.txt")));
    EXPECT_TRUE(XFileHelper::DeleteFileOrDirectory(Path("t")));  // nothing left is success
    ASSERT_TRUE(PathTool::SaveDataToFile(Path("plain"), "x", 1));
    EXPECT_FALSE(XFileHelper::CreateFile(Path("plain/sub/f")));
}

TEST(XFileHelperNames, NameParts) {
    // The directory part keeps its final slash, and the dot in b.v2 must not be taken for the
    // start of an extension.
    EXPECT_EQ(XFileHelper::GetFilePath("/a/b.v2/c.txt"), "/a/b.v2/");
    EXPECT_EQ(XFileHelper::GetFileName("/a/b.v2/c.txt"), "c.txt");
    EXPECT_EQ(XFileHelper::GetFileName("c.txt"), "c.txt");
    EXPECT_EQ(XFileHelper::GetFileType("/a/b.v2/c.tar.gz"), "gz");
    EXPECT_EQ(XFileHelper::GetFileType("/a/b.v2/c"), "");
    // The text is looked for inside the extension, so "sprite" matches "csprite", while a "png" in
    // a directory name does not count.
    EXPECT_TRUE(XFileHelper::MatchString("/a/x.csprite", "sprite"));
    EXPECT_FALSE(XFileHelper::MatchString("/a.png/x", "png"));
    EXPECT_EQ(XFileHelper::ChangeExtension("/a/b.v2/c.txt", "lua"), "/a/b.v2/c.lua");
    // The new extension may come with or without its dot, and an empty one removes the old dot as
    // well.
    EXPECT_EQ(XFileHelper::ChangeExtension("/a/b.v2/c", ".lua"), "/a/b.v2/c.lua");
    EXPECT_EQ(XFileHelper::ChangeExtension("c.txt", ""), "c");
}

}  // namespace
