#include "update/DiffList.h"

#include <memory>

#include "resource/DataDeflate.h"
#include "resource/DataEncrypt.h"

namespace DiffList {

namespace {

// The smallest record: two empty strings' lengths (md5 in layout 2 only) plus size and priority.
size_t MinRecordBytes(int layout) { return layout == 2 ? 16 : 12; }

// A deflate stream cannot expand by more than about 1032:1; a header that claims
// more is refused before the plain buffer is allocated.
constexpr uint64_t kMaxInflateRatio = 1032;
constexpr uint64_t kStreamOverhead = 64;

uint32_t LoadLE32(const unsigned char* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Reads the plain body, never past its end.
class RecordReader {
public:
    RecordReader(const unsigned char* data, size_t len) : data_(data), len_(len) {}

    bool ReadInt32(int32_t& value) {
        if (len_ - pos_ < 4) return false;
        value = int32_t(LoadLE32(data_ + pos_));
        pos_ += 4;
        return true;
    }

    bool ReadString(std::string& value) {
        int32_t length = 0;
        if (!ReadInt32(length) || length < 0 || size_t(length) > len_ - pos_) return false;
        value.assign(reinterpret_cast<const char*>(data_ + pos_), size_t(length));
        pos_ += size_t(length);
        return true;
    }

private:
    const unsigned char* data_;
    size_t len_;
    size_t pos_ = 0;
};

// A path the packs may store: not empty, fits their 255-byte field, and no ".."
// component that could climb out of the resource root.
bool IsSafePath(const std::string& path) {
    if (path.empty() || path.size() > kMaxPathBytes) return false;
    // Most paths have no ".." at all; only those are split into parts.
    for (size_t at = path.find(".."); at != std::string::npos; at = path.find("..", at + 1)) {
        bool startsPart = at == 0 || path[at - 1] == '/' || path[at - 1] == '\\';
        bool endsPart = at + 2 == path.size() || path[at + 2] == '/' || path[at + 2] == '\\';
        if (startsPart && endsPart) return false;
    }
    return true;
}

// Maps each hex digit to its lower-case form, every other byte to 0.
struct HexDigits {
    char lower[256] = {};
    HexDigits() {
        for (char c = '0'; c <= '9'; ++c) lower[static_cast<unsigned char>(c)] = c;
        for (char c = 'a'; c <= 'f'; ++c) {
            lower[static_cast<unsigned char>(c)] = c;
            lower[static_cast<unsigned char>(c - 'a' + 'A')] = c;
        }
    }
};
const HexDigits kHexDigits;

// Empty, or 32 hex digits; kept in lower case so it compares with computed digests.
bool NormalizeMd5(std::string& md5) {
    if (md5.empty()) return true;
    if (md5.size() != 32) return false;
    bool hex = true;
    for (char& c : md5) {
        char lower = kHexDigits.lower[static_cast<unsigned char>(c)];
        hex &= lower != 0;
        c = lower;
    }
    return hex;
}

Error ReadRecords(const unsigned char* plain, size_t plain_size, uint32_t count, int layout,
                  std::vector<LoadingFileInfo>& out) {
    RecordReader reader(plain, plain_size);
    // count is already bounded by what plain_size can hold.
    out.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        LoadingFileInfo& info = out.emplace_back();
        if (!reader.ReadString(info.path) || !reader.ReadInt32(info.size) || !reader.ReadInt32(info.priority))
            return Error::kBadRecord;
        if (layout == 2 && !reader.ReadString(info.md5)) return Error::kBadRecord;
        // A negative size would unbalance the download totals; a negative priority
        // would sort before the required files and hold them back.
        if (info.size < 0 || info.priority < 0 || !NormalizeMd5(info.md5)) return Error::kBadRecord;
        if (!IsSafePath(info.path)) return Error::kBadPath;
    }
    return Error::kOk;
}

Error DecodeBody(const unsigned char* data, size_t len, int layout, uint32_t key, std::vector<LoadingFileInfo>& out) {
    Header header;
    if (!ReadHeader(data, len, header)) return Error::kShortHeader;
    if (layout == 2 && header.magic != kLayout2Magic) return Error::kBadMagic;
    if (header.count == 0) return Error::kOk;
    if (header.packed_size > len - kHeaderSize || header.plain_size > kMaxPlainSize) return Error::kBadSize;
    if (uint64_t(header.plain_size) > uint64_t(header.packed_size) * kMaxInflateRatio + kStreamOverhead)
        return Error::kBadStream;
    if (uint64_t(header.count) * MinRecordBytes(layout) > header.plain_size) return Error::kBadRecord;

    // The caller's bytes stay as they came; the deciphered copy is only a step to the plain body.
    std::unique_ptr<unsigned char[]> packed(new unsigned char[header.packed_size]);
    DataEncrypt::DecryptDataAsWow(data + kHeaderSize, packed.get(), header.packed_size, key);
    std::unique_ptr<unsigned char[]> plain(new unsigned char[header.plain_size ? header.plain_size : 1]);
    if (DataDeflate::Inflate(packed.get(), header.packed_size, plain.get(), header.plain_size) !=
        int64_t(header.plain_size))
        return Error::kBadStream;
    packed.reset();
    return ReadRecords(plain.get(), header.plain_size, header.count, layout, out);
}

}  // namespace

const char* ErrorText(Error error) {
    switch (error) {
        case Error::kOk: return "ok";
        case Error::kShortHeader: return "header shorter than 20 bytes";
        case Error::kBadMagic: return "wrong magic";
        case Error::kBadSize: return "packed size past the end or plain size too large";
        case Error::kBadStream: return "body does not inflate to its plain size";
        case Error::kBadRecord: return "record past the end of the body or out of range";
        case Error::kBadPath: return "unsafe path";
    }
    return "unknown";
}

bool ReadHeader(const unsigned char* data, size_t len, Header& out) {
    if (!data || len < kHeaderSize) return false;
    out.magic = LoadLE32(data);
    out.total_size = LoadLE32(data + 4);
    out.count = LoadLE32(data + 8);
    out.packed_size = LoadLE32(data + 12);
    out.plain_size = LoadLE32(data + 16);
    return true;
}

Error Decode(const unsigned char* data, size_t len, int layout, uint32_t key, std::vector<LoadingFileInfo>& out) {
    out.clear();
    Error error = DecodeBody(data, len, layout, key, out);
    if (error != Error::kOk) out.clear();
    return error;
}

}  // namespace DiffList
