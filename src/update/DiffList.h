#pragma once
// The difference list: the files to fetch to go from one published version to
// another. A 20-byte header (all integers little-endian), then packed_size bytes
// enciphered with the MPQ block cipher under a shared key that, once deciphered,
// are a zlib stream inflating to plain_size bytes. The plain body holds count
// records: path (int32 length + bytes), int32 size, int32 priority and, in
// layout 2, md5 (int32 length + bytes). The list comes from the server, so every
// length is checked against what is there before it is used.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// One file of the list. priority 0 = required before entering the game.
struct LoadingFileInfo {
    int32_t priority = 0;
    int32_t size = 0;
    std::string path;
    std::string md5;  // layout 2 only; lower-case hex as published
};

namespace DiffList {

constexpr size_t kHeaderSize = 20;
constexpr uint32_t kLayout2Magic = 0x544B4141;  // "AAKT" in file order
constexpr uint32_t kDefaultKey = 0x4B7A1D39;
constexpr uint32_t kMaxPlainSize = 64u << 20;
constexpr size_t kMaxPathBytes = 255;

struct Header {
    uint32_t magic = 0;
    uint32_t total_size = 0;  // of all listed files; not used by the client
    uint32_t count = 0;
    uint32_t packed_size = 0;
    uint32_t plain_size = 0;
};

enum class Error {
    kOk = 0,
    kShortHeader,   // fewer than 20 bytes
    kBadMagic,      // layout 2 without "AAKT"
    kBadSize,       // packed_size runs past the end, or plain_size above kMaxPlainSize
    kBadStream,     // the body does not inflate to exactly plain_size bytes
    kBadRecord,     // a record runs past plain_size, count records are not there, a negative
                    // size or priority, or an md5 that is not empty or 32 hex digits
    kBadPath,       // a path over kMaxPathBytes, empty, or with a ".." component
};

// The text of an error for log lines.
const char* ErrorText(Error error);

// Reads the header; false when there are fewer than 20 bytes.
bool ReadHeader(const unsigned char* data, size_t len, Header& out);

// Decodes a whole list (layout 1 or 2) with key, in one pass in memory; the caller's
// bytes are not changed. count 0 gives an empty list without reading the body. md5s
// come out in lower case. On any error out is empty.
Error Decode(const unsigned char* data, size_t len, int layout, uint32_t key, std::vector<LoadingFileInfo>& out);

// Writes a list the way the publishing tool does: magic "AAKT" in both layouts,
// total_size the sum of the sizes, the body deflated, then enciphered.
std::vector<unsigned char> Encode(const std::vector<LoadingFileInfo>& files, int layout, uint32_t key);

}  // namespace DiffList
