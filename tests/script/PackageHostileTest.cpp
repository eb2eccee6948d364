/*
 * Feeds truncated, damaged and forged packages to the analyser and expects either a refusal or
 * correct output. Faults in the header or index must fail the whole parse and leave the analyser
 * empty, while damage inside one stored file shows only when that file is read. Stored encodes
 * file bytes, Craft joins them with hand-written records, and Parses runs the result through a
 * fresh analyser. The truncation and header tests first assert that their undamaged package
 * parses, so a later refusal comes from the damage alone.
 */
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>

#include "package_test_support.h"
#include "script/package/PackageAnalyser.h"

namespace {

using namespace pkgtest;
using package::ScriptFileHeader;

// Header field offsets.
constexpr size_t kEntryCount = 8;
constexpr size_t kIndexSize = 12;
constexpr size_t kIndexPlainSize = 16;

// Besides giving the verdict, this checks on each refusal that no file or package was left
// registered, so the callers get that check for free.
bool Parses(const Bytes& pak) {
    PackageAnalyser analyser;
    bool ok = analyser.ParsePackageFile(pak.data(), pak.size());
    if (!ok) {
        EXPECT_EQ(analyser.FileCount(), 0u);
        EXPECT_EQ(analyser.PackageCount(), 0u);
    }
    return ok;
}

// Gives the bytes a file occupies in the data block. Tests take offsets and stored sizes from the
// length of this result, since the encoded length is not known beforehand.
Bytes Stored(const std::string& text) {
    Bytes out;
    package::EncodeBlock(reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                         package::kDefaultKey, out);
    return out;
}

TEST(PackageHostile, TruncationAtEveryLengthIsRejected) {
    Bytes pak = ReadBytes(KnownPakPath());
    ASSERT_FALSE(pak.empty());
    ASSERT_TRUE(Parses(pak));
    // Runs from an empty buffer up to one byte less than the whole. The full length is left out
    // because it must parse, as asserted above.
    for (size_t len = 0; len < pak.size(); ++len) {
        Bytes cut(pak.begin(), pak.begin() + long(len));
        EXPECT_FALSE(Parses(cut)) << "length " << len;
    }
}

TEST(PackageHostile, RandomByteFlipsNeverReadOutOfBounds) {
    const Bytes pak = ReadBytes(KnownPakPath());
    // The seed is fixed and mt19937 gives the same sequence on each platform, so a failing round
    // can be repeated.
    std::mt19937 rng(20240601);
    int accepted = 0;
    for (int round = 0; round < 3000; ++round) {
        Bytes bad = pak;
        // One to four bytes are changed. The XOR mask lies between 1 and 255, never 0, so a single
        // flip is sure to alter its byte.
        int flips = 1 + int(rng() % 4);
        for (int f = 0; f < flips; ++f)
            bad[rng() % bad.size()] ^= uint8_t(1 + rng() % 255);
        PackageAnalyser analyser;
        if (!analyser.ParsePackageFile(bad.data(), bad.size())) continue;
        ++accepted;
        // Whatever was accepted decodes or fails cleanly, file by file.
        for (const auto& [path, text] : KnownPakFiles()) {
            Bytes out;
            // A damaged file may fail to read, but a read that succeeds must give the known
            // length. The text itself is not compared.
            if (analyser.ReadFile(path, out)) {
                EXPECT_EQ(out.size(), text.size());
            }
        }
    }
    // Flips in the data block leave the index intact: some packages are accepted.
    EXPECT_GT(accepted, 0);
}

TEST(PackageHostile, HeaderAndIndexFaultsAreRejected) {
    const Bytes data = Stored("return 1\n");
    const uint32_t n = uint32_t(data.size());
    // A record holds path, offset, stored size and plain size. "return 1\n" is 9 bytes plain and n
    // bytes stored.
    const Bytes good = Craft({{"scripts/a.lua", 0, n, 9}}, data);
    ASSERT_TRUE(Parses(good));

    struct Case {
        const char* what;
        Bytes pak;
    };
    std::vector<Case> cases;
    // Patches a copy of the good package, so each case carries one fault and the cases do not
    // affect one another.
    auto patched = [&](size_t at, uint32_t value) {
        Bytes b = good;
        PutU32(b, at, value);
        return b;
    };
    cases.push_back({"bad magic", patched(0, 0x53464442)});
    cases.push_back({"bad version", patched(4, 2)});
    cases.push_back({"index past the end", patched(kIndexSize, uint32_t(good.size()))});
    cases.push_back({"index size 4 GiB", patched(kIndexSize, 0xFFFFFFFF)});
    cases.push_back({"index plain size 4 GiB", patched(kIndexPlainSize, 0xFFFFFFFF)});
    cases.push_back({"index plain size too small for its records", patched(kIndexPlainSize, 0)});
    cases.push_back({"entry count 4 Gi", patched(kEntryCount, 0xFFFFFFFF)});
    cases.push_back({"one entry more than stored", patched(kEntryCount, 2)});
    cases.push_back({"one entry fewer than stored", patched(kEntryCount, 0)});
    // The data block is n bytes long, so n bytes starting at offset 1 end one byte past it.
    cases.push_back({"offset past the data block", Craft({{"a.lua", 1, n, 9}}, data)});
    // Added in 32 bits, 0xFFFFFFF0 + 0x20 wraps to 0x10, which looks like a small end offset. The
    // bounds check must not be fooled by the wrapped sum.
    cases.push_back({"offset + size wraps 32 bits", Craft({{"a.lua", 0xFFFFFFF0u, 0x20, 9}}, data)});
    cases.push_back({"stored size past the data block", Craft({{"a.lua", 0, n + 1, 9}}, data)});
    cases.push_back({"plain size 4 GiB", Craft({{"a.lua", 0, n, 0xFFFFFFFF}}, data)});
    // Parsing does not notice a plain size that is slightly wrong, as the next test shows, but it
    // must refuse one 1100 times the stored size.
    cases.push_back({"plain size beyond any inflation", Craft({{"a.lua", 0, n, n * 1100}}, data)});
    {
        // A path length larger than what is left of the index.
        Bytes index = package::SerializeIndex({{"a.lua", 0, n, 9}});
        // The index starts with the length of the first path. It is changed before encoding, so
        // the index still decodes and only the check on the length can reject it.
        PutU32(index, 0, 1000);
        Bytes stored;
        package::EncodeBlock(index.data(), index.size(), package::kDefaultKey, stored);
        Bytes b = good;
        // Keeps just the header of the good package, with its entry count of 1, then corrects both
        // index sizes to fit the new index. The bad path length stays the only fault.
        b.resize(package::kHeaderSize);
        PutU32(b, kIndexSize, uint32_t(stored.size()));
        PutU32(b, kIndexPlainSize, uint32_t(index.size()));
        b.insert(b.end(), stored.begin(), stored.end());
        b.insert(b.end(), data.begin(), data.end());
        cases.push_back({"path length past the index", b});
    }
    {
        Bytes b = good;
        // These are the first eight bytes of the encoded index, which follows the header directly.
        for (size_t i = package::kHeaderSize; i < package::kHeaderSize + 8; ++i)
            b[i] ^= 0x5A;
        cases.push_back({"index does not decode", b});
    }
    for (const Case& c : cases)
        EXPECT_FALSE(Parses(c.pak)) << c.what;
}

TEST(PackageHostile, DamageInOneStoredFileSpoilsOnlyThatFile) {
    Bytes a = Stored("return 'a'\n");
    Bytes b = Stored("return 'b'\n");
    Bytes c = Stored("return 'c'\n");
    Bytes data = a;
    data.insert(data.end(), b.begin(), b.end());
    data.insert(data.end(), c.begin(), c.end());
    // The three files lie back to back, so each offset is the sum of the stored sizes before it.
    // Each text is 11 bytes plain.
    const uint32_t ao = 0, bo = uint32_t(a.size()), co = uint32_t(a.size() + b.size());
    struct Case {
        const char* what;
        std::vector<ScriptFileHeader> records;
        size_t flip;  // byte of the data block to damage, or SIZE_MAX
    } cases[] = {
        {"flipped byte",
         {{"a.lua", ao, uint32_t(a.size()), 11},
          {"b.lua", bo, uint32_t(b.size()), 11},
          {"c.lua", co, uint32_t(c.size()), 11}},
         bo + 5},
        {"plain size one more than the stream gives",
         {{"a.lua", ao, uint32_t(a.size()), 11},
          {"b.lua", bo, uint32_t(b.size()), 12},
          {"c.lua", co, uint32_t(c.size()), 11}},
         SIZE_MAX},
        {"plain size one less than the stream gives",
         {{"a.lua", ao, uint32_t(a.size()), 11},
          {"b.lua", bo, uint32_t(b.size()), 10},
          {"c.lua", co, uint32_t(c.size()), 11}},
         SIZE_MAX},
        {"stream cut short",
         {{"a.lua", ao, uint32_t(a.size()), 11},
          {"b.lua", bo, uint32_t(b.size()) - 3, 11},
          {"c.lua", co, uint32_t(c.size()), 11}},
         SIZE_MAX},
    };
    for (const Case& k : cases) {
        Bytes block = data;
        if (k.flip != SIZE_MAX) block[k.flip] ^= 0x40;
        Bytes pak = Craft(k.records, block);
        PackageAnalyser analyser;
        // The parse has to succeed: the records stay within the data block, and the damage can be
        // seen only by decoding b.lua.
        ASSERT_TRUE(analyser.ParsePackageFile(pak.data(), pak.size())) << k.what;
        Bytes out;
        EXPECT_FALSE(analyser.ReadFile("b.lua", out)) << k.what;
        // The neighbours are read after the failure and through the same buffer, so a failed read
        // must not disturb later ones.
        ASSERT_TRUE(analyser.ReadFile("a.lua", out)) << k.what;
        EXPECT_EQ(ToText(out), "return 'a'\n");
        ASSERT_TRUE(analyser.ReadFile("c.lua", out)) << k.what;
        EXPECT_EQ(ToText(out), "return 'c'\n");
    }
}

TEST(PackageHostile, OddStoredLengthsKeepTheirTail) {
    // Stored files whose length is not a multiple of 4 decode with their last
    // bytes taken as stored; every length from 1 to 3 spare bytes occurs here.
    std::map<std::string, std::string> files;
    std::set<size_t> tails;
    std::mt19937 rng(5);
    // Each round adds one random letter, which compresses poorly, so the stored lengths drift
    // through the remainders. The loop ends once 0, 1, 2 and 3 have all occurred, or after 200
    // rounds.
    for (int i = 0; i < 200 && tails.size() < 4; ++i) {
        std::string text = "return '";
        for (int c = 0; c < i; ++c)
            text.push_back(char('a' + rng() % 26));
        text += "'\n";
        tails.insert(Stored(text).size() % 4);
        files["f" + std::to_string(i) + ".lua"] = text;
    }
    // Without all four remainders the reads below would leave some tail lengths untested, so the
    // test stops here.
    ASSERT_EQ(tails.size(), 4u);
    Bytes pak = MakePackage(files);
    PackageAnalyser analyser;
    ASSERT_TRUE(analyser.ParsePackageFile(pak.data(), pak.size()));
    for (const auto& [path, text] : files) {
        Bytes out;
        ASSERT_TRUE(analyser.ReadFile(path, out)) << path;
        EXPECT_EQ(ToText(out), text);
    }
}

}  // namespace
