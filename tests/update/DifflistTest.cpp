// The difference-list codec: what the publishing tool writes, what the client
// reads back, and how it refuses lists whose header or records do not hold.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "resource/DataDeflate.h"
#include "resource/DataEncrypt.h"
#include "update/DiffList.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Every list here is made with this key; only WrongKeyIsRefused decodes with another.
constexpr uint32_t kKey = DiffList::kDefaultKey;

void PutLE32(Bytes& out, uint32_t value) {
    // Lowest byte first, whatever the host's byte order: 0x01020304 becomes 04 03 02 01.
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<unsigned char>(value >> shift));
}

void PutString(Bytes& out, const std::string& text) {
    // A string is its byte length followed by the bytes, with no terminator.
    PutLE32(out, uint32_t(text.size()));
    out.insert(out.end(), text.begin(), text.end());
}

void SetLE32(Bytes& data, size_t offset, uint32_t value) {
    // Overwrites four bytes in place. The header offsets used by the tests are 0 for the magic, 4
    // for the total of file sizes, 8 for the count, 12 for packed_size and 16 for plain_size.
    for (int i = 0; i < 4; ++i) data[offset + size_t(i)] = static_cast<unsigned char>(value >> (8 * i));
}

uint32_t GetLE32(const Bytes& data, size_t offset) {
    return uint32_t(data[offset]) | uint32_t(data[offset + 1]) << 8 | uint32_t(data[offset + 2]) << 16 |
           uint32_t(data[offset + 3]) << 24;
}

// A plain body written by hand, one record after the other.
Bytes PlainBody(const std::vector<LoadingFileInfo>& files, int layout) {
    // Built without DiffList, so it can serve as an independent expectation for what Encode
    // writes. Layout 2 differs from layout 1 only by the md5 string at the end of each record.
    Bytes plain;
    for (const LoadingFileInfo& file : files) {
        PutString(plain, file.path);
        PutLE32(plain, uint32_t(file.size));
        PutLE32(plain, uint32_t(file.priority));
        if (layout == 2) PutString(plain, file.md5);
    }
    return plain;
}

// Wraps any plain body the way the tool does, with a header the test chooses.
Bytes Wrap(const Bytes& plain, uint32_t count, uint32_t key = kKey) {
    // The buffer starts at the worst-case size and is cut to what Deflate produced. Encryption
    // comes after that, in place and over the packed bytes, so a reader has to decrypt before it
    // inflates.
    Bytes packed(DataDeflate::Bound(plain.size()));
    int64_t size = DataDeflate::Deflate(packed.data(), packed.size(), plain.data(), plain.size());
    EXPECT_GT(size, 0);
    packed.resize(size_t(size));
    DataEncrypt::EncryptDataAsWow(packed.data(), packed.size(), key);
    Bytes out;
    PutLE32(out, DiffList::kLayout2Magic);
    PutLE32(out, 0);
    // The count comes from the caller and is not derived from the body, so a test can claim more
    // records than there are.
    PutLE32(out, count);
    PutLE32(out, uint32_t(packed.size()));
    PutLE32(out, uint32_t(plain.size()));
    out.insert(out.end(), packed.begin(), packed.end());
    return out;
}

std::vector<LoadingFileInfo> SampleFiles() {
    // The samples include a zero size, an empty md5, several priorities and a name with ".."
    // inside it, which is legal because it is not a whole path component.
    return {
        {0, 4096, "/assets/ui/login.png", "0123456789abcdef0123456789abcdef"},
        {0, 1, "/scriptspak/game.pak", "fedcba9876543210fedcba9876543210"},
        {3, 123456, "/assets/media/music/theme..final.ogg", ""},
        {7, 0, "/map/a/b/c/d.map", "00000000000000000000000000000000"},
    };
}

void ExpectSameFiles(const std::vector<LoadingFileInfo>& expected, const std::vector<LoadingFileInfo>& actual,
                     bool withMd5) {
    // Stops here on a length mismatch, since the loop indexes both vectors by the expected size.
    ASSERT_EQ(expected.size(), actual.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(expected[i].path, actual[i].path) << i;
        EXPECT_EQ(expected[i].size, actual[i].size) << i;
        EXPECT_EQ(expected[i].priority, actual[i].priority) << i;
        // Layout 1 does not carry the md5, so it must come back empty even where the source had
        // one.
        EXPECT_EQ(withMd5 ? expected[i].md5 : std::string(), actual[i].md5) << i;
    }
}

TEST(DiffList, RoundTripsInBothLayouts) {
    for (int layout : {1, 2}) {
        SCOPED_TRACE(layout);
        Bytes list = DiffList::Encode(SampleFiles(), layout, kKey);
        const Bytes sent = list;
        std::vector<LoadingFileInfo> files;
        ASSERT_EQ(DiffList::Error::kOk, DiffList::Decode(list.data(), list.size(), layout, kKey, files));
        ExpectSameFiles(SampleFiles(), files, layout == 2);
        EXPECT_EQ(sent, list) << "the caller's bytes are deciphered in a copy";
    }
}

TEST(DiffList, EncodeWritesThePublishedFormat) {
    for (int layout : {1, 2}) {
        SCOPED_TRACE(layout);
        Bytes list = DiffList::Encode(SampleFiles(), layout, kKey);
        ASSERT_GE(list.size(), DiffList::kHeaderSize);
        // The magic is written in both layouts, though Decode checks it only for layout 2.
        EXPECT_EQ(0, std::memcmp(list.data(), "AAKT", 4));
        // The field at offset 4 is the sum of the listed file sizes, 127553 for the samples, not a
        // size of the list itself.
        EXPECT_EQ(4096u + 1 + 123456 + 0, GetLE32(list, 4));
        EXPECT_EQ(4u, GetLE32(list, 8));
        uint32_t packed = GetLE32(list, 12);
        uint32_t plainSize = GetLE32(list, 16);
        ASSERT_EQ(list.size(), DiffList::kHeaderSize + packed);

        // Undoes the packing by hand on a copy: skip the 20-byte header, decrypt, inflate.
        // Comparing the plain body keeps the test independent of the exact compressed bytes.
        Bytes body(list.begin() + DiffList::kHeaderSize, list.end());
        DataEncrypt::DecryptDataAsWow(body.data(), body.size(), kKey);
        Bytes plain(plainSize);
        ASSERT_EQ(int64_t(plainSize), DataDeflate::Inflate(body.data(), body.size(), plain.data(), plain.size()));
        EXPECT_EQ(PlainBody(SampleFiles(), layout), plain);
    }
}

TEST(DiffList, EmptyListNeedsNoBody) {
    Bytes list = DiffList::Encode({}, 2, kKey);
    SetLE32(list, 12, 0xFFFFFFFF);  // a body that is not there is never read
    // Starts with one entry, so an empty result shows that Decode cleared the vector.
    std::vector<LoadingFileInfo> files(1);
    EXPECT_EQ(DiffList::Error::kOk, DiffList::Decode(list.data(), list.size(), 2, kKey, files));
    EXPECT_TRUE(files.empty());
}

TEST(DiffList, AcceptsPathsAtTheLimits) {
    // The first path is 1 + 254 = 255 bytes, the longest accepted; 256 is refused in Corruptions.
    // The others show that dots within a name, and a component of a single ".", are allowed.
    std::vector<LoadingFileInfo> edge = {
        {0, 1, "/" + std::string(254, 'p'), ""},
        {0, 1, "/a..b/..c/d..", ""},
        {0, 1, "/x/.hidden/./y", ""},
    };
    Bytes list = DiffList::Encode(edge, 1, kKey);
    std::vector<LoadingFileInfo> files;
    ASSERT_EQ(DiffList::Error::kOk, DiffList::Decode(list.data(), list.size(), 1, kKey, files));
    ExpectSameFiles(edge, files, false);
}

TEST(DiffList, Md5IsKeptInLowerCase) {
    std::vector<LoadingFileInfo> upper = {{0, 1, "/a.lua", "0123456789ABCDEF0123456789ABCDEF"}};
    Bytes list = DiffList::Encode(upper, 2, kKey);
    std::vector<LoadingFileInfo> files;
    ASSERT_EQ(DiffList::Error::kOk, DiffList::Decode(list.data(), list.size(), 2, kKey, files));
    ASSERT_EQ(1u, files.size());
    EXPECT_EQ("0123456789abcdef0123456789abcdef", files[0].md5);
}

// The layout is the one given to Decode, which may differ from the one the list was encoded in.
struct Corruption {
    const char* name;
    int layout;
    Bytes list;
    DiffList::Error expected;
};

std::vector<Corruption> Corruptions() {
    using E = DiffList::Error;
    const Bytes good1 = DiffList::Encode(SampleFiles(), 1, kKey);
    const Bytes good2 = DiffList::Encode(SampleFiles(), 2, kKey);
    std::vector<Corruption> cases;
    // Takes the list by value, so each case patches its own copy and the good lists stay intact.
    auto with = [](Bytes list, size_t offset, uint32_t value) {
        SetLE32(list, offset, value);
        return list;
    };
    // 19 bytes is one short of the header.
    cases.push_back({"short header", 2, Bytes(good2.begin(), good2.begin() + 19), E::kShortHeader});
    cases.push_back({"no bytes", 1, Bytes(), E::kShortHeader});
    // In little-endian order this value reads "BAKT", one letter away from the expected "AAKT".
    cases.push_back({"wrong magic, layout 2", 2, with(good2, 0, 0x544B4142), E::kBadMagic});
    cases.push_back({"packed_size past end", 2, with(good2, 12, GetLE32(good2, 12) + 1), E::kBadSize});
    cases.push_back({"body cut short", 1, Bytes(good1.begin(), good1.end() - 1), E::kBadSize});
    // With the 20-byte header added, 0xFFFFFFF0 wraps to 4 in 32 bits, so a size check done in
    // 32-bit arithmetic would let it through.
    cases.push_back({"packed_size huge", 1, with(good1, 12, 0xFFFFFFF0), E::kBadSize});
    cases.push_back({"plain_size over cap", 2, with(good2, 16, DiffList::kMaxPlainSize + 1), E::kBadSize});
    cases.push_back({"plain_size one short", 2, with(good2, 16, GetLE32(good2, 16) - 1), E::kBadStream});
    cases.push_back({"plain_size one over", 2, with(good2, 16, GetLE32(good2, 16) + 1), E::kBadStream});
    // Exactly at the cap the size is acceptable, so the refusal has to come from the stream, which
    // yields far fewer bytes.
    cases.push_back({"plain_size far beyond the stream", 1, with(good1, 16, DiffList::kMaxPlainSize), E::kBadStream});
    // Offset 24 is four bytes into the body, so the header still holds and only the packed data is
    // damaged.
    cases.push_back({"body flipped", 1, with(good1, 24, ~GetLE32(good1, 24)), E::kBadStream});
    cases.push_back({"count beyond records", 2, with(good2, 8, 5), E::kBadRecord});
    cases.push_back({"count far beyond records", 1, with(good1, 8, 0x7FFFFFFF), E::kBadRecord});
    // Read as layout 2, the first record takes the next path, "/scriptspak/game.pak", for its md5:
    // 20 bytes and not hex.
    cases.push_back({"layout 1 body read as layout 2", 2, good1, E::kBadRecord});

    Bytes plain;
    // One valid layout 1 record. The cases below append a broken second record to it, hence the
    // count of 2.
    PutString(plain, "/a.png");
    PutLE32(plain, 1);
    PutLE32(plain, 0);
    Bytes longPath = plain;
    PutLE32(longPath, 1000);  // a path length that runs past the body
    longPath.insert(longPath.end(), 8, 'x');
    cases.push_back({"record length past end", 1, Wrap(longPath, 2), E::kBadRecord});
    Bytes negative = plain;
    // Read as a signed number this length is -1, which would pass a check for "too long" alone.
    PutLE32(negative, 0xFFFFFFFF);
    negative.insert(negative.end(), 8, 0);
    cases.push_back({"negative string length", 1, Wrap(negative, 2), E::kBadRecord});
    Bytes cutRecord = plain;
    PutString(cutRecord, "/b.png");
    PutLE32(cutRecord, 1);  // priority missing
    cases.push_back({"record cut inside", 1, Wrap(cutRecord, 2), E::kBadRecord});
    Bytes md5Past = plain;
    // Here the md5 completes the first record in layout 2, so the count is 1. It claims 33 bytes
    // where 32 follow.
    PutLE32(md5Past, 33);
    md5Past.insert(md5Past.end(), 32, 'a');
    cases.push_back({"md5 length past end", 2, Wrap(md5Past, 1), E::kBadRecord});
    cases.push_back({"md5 not hex", 2, DiffList::Encode({{0, 1, "/a.lua", std::string(32, 'z')}}, 2, kKey),
                     E::kBadRecord});
    cases.push_back({"md5 too short", 2, DiffList::Encode({{0, 1, "/a.lua", "abc"}}, 2, kKey), E::kBadRecord});
    cases.push_back({"negative priority", 1, DiffList::Encode({{-1, 1, "/a.lua", ""}}, 1, kKey), E::kBadRecord});
    cases.push_back({"negative size", 1, DiffList::Encode({{0, -5, "/a.lua", ""}}, 1, kKey), E::kBadRecord});

    for (const char* path : {"/../etc/passwd", "/a/../../b", "..", "/a/..", "\\a\\..\\b", ""}) {
        // The valid "/ok" record comes first, so these cases also show that files read before the
        // bad one are not kept. Backslashes count as separators, and an empty path is refused too.
        cases.push_back({path, 2, DiffList::Encode({{0, 1, "/ok", ""}, {0, 1, path, ""}}, 2, kKey), E::kBadPath});
    }
    cases.push_back({"path of 256 bytes", 1, DiffList::Encode({{0, 1, "/" + std::string(255, 'p'), ""}}, 1, kKey),
                     E::kBadPath});
    return cases;
}

TEST(DiffList, RefusesCorruptLists) {
    for (const Corruption& c : Corruptions()) {
        SCOPED_TRACE(c.name);
        std::vector<LoadingFileInfo> files(1);
        // The second Decode is evaluated only if the comparison fails, to put its error text in
        // the message.
        EXPECT_EQ(c.expected, DiffList::Decode(c.list.data(), c.list.size(), c.layout, kKey, files))
            << DiffList::ErrorText(DiffList::Decode(c.list.data(), c.list.size(), c.layout, kKey, files));
        EXPECT_TRUE(files.empty()) << "nothing of a refused list is kept";
    }
}

TEST(DiffList, MagicIsOnlyCheckedInLayout2) {
    Bytes list = DiffList::Encode(SampleFiles(), 1, kKey);
    SetLE32(list, 0, 0x12345678);
    std::vector<LoadingFileInfo> files;
    ASSERT_EQ(DiffList::Error::kOk, DiffList::Decode(list.data(), list.size(), 1, kKey, files));
    ExpectSameFiles(SampleFiles(), files, false);
}

TEST(DiffList, WrongKeyIsRefused) {
    for (int layout : {1, 2}) {
        Bytes list = DiffList::Encode(SampleFiles(), layout, kKey);
        std::vector<LoadingFileInfo> files;
        // A key that is off by one bit is noticed only because the decrypted bytes do not unpack,
        // hence kBadStream and not an error of its own.
        EXPECT_EQ(DiffList::Error::kBadStream, DiffList::Decode(list.data(), list.size(), layout, kKey ^ 1, files));
        EXPECT_TRUE(files.empty());
    }
}

TEST(DiffList, ReadHeaderNeedsTwentyBytes) {
    Bytes list = DiffList::Encode(SampleFiles(), 2, kKey);
    DiffList::Header header;
    EXPECT_FALSE(DiffList::ReadHeader(list.data(), 19, header));
    ASSERT_TRUE(DiffList::ReadHeader(list.data(), list.size(), header));
    EXPECT_EQ(DiffList::kLayout2Magic, header.magic);
    EXPECT_EQ(4u, header.count);
    EXPECT_EQ(list.size() - DiffList::kHeaderSize, header.packed_size);
    EXPECT_EQ(PlainBody(SampleFiles(), 2).size(), header.plain_size);
}

}  // namespace
