#pragma once
// The script package file: a 20-byte header, an enciphered and compressed index,
// then the stored files back to back. All integers are unsigned 32-bit little-endian.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace package {

constexpr uint32_t kMagic = 0x53464441;  // the bytes "A", "D", "F", "S"
constexpr uint32_t kVersion = 1;
constexpr size_t kHeaderSize = 20;
// Smallest index record: a path length of 0 and the three numbers.
constexpr size_t kMinRecordSize = 16;
// The default of the script-package key setting, shared with pakbuild.
constexpr uint32_t kDefaultKey = 0x3C5A7E91;
// Upper bounds checked before anything is allocated from a size the file claims.
// Scripts and their index are far smaller; a claim above these is damage.
constexpr uint32_t kMaxIndexPlainSize = 64u << 20;
constexpr uint32_t kMaxFilePlainSize = 64u << 20;
// A zlib stream cannot expand by more than about 1032:1.
constexpr uint64_t kMaxInflateRatio = 1032;
constexpr uint64_t kInflateSlack = 64;

struct DataFileHeader {
    uint32_t magic;
    uint32_t version;
    uint32_t entry_count;
    uint32_t index_size;        // stored bytes of the index block
    uint32_t index_plain_size;  // bytes of the index after decoding
};

struct ScriptFileHeader {
    std::string path;      // "/"-separated path inside the package tree
    uint32_t offset;       // from the start of the data block
    uint32_t stored_size;  // enciphered, compressed bytes
    uint32_t plain_size;   // bytes after decoding
};

// Reads the header from the first kHeaderSize bytes; false when len is shorter.
bool ReadHeader(const unsigned char* data, size_t len, DataFileHeader& header);
// Writes the header as kHeaderSize bytes.
void WriteHeader(const DataFileHeader& header, unsigned char out[kHeaderSize]);

// True when a stream of stored_size bytes can possibly inflate to plain_size bytes.
bool PlausibleInflation(uint64_t stored_size, uint64_t plain_size);

// Parses exactly count records that fill the decoded index exactly; every length
// is checked against the bytes left. False (records unspecified) on any fault.
bool ParseIndex(const unsigned char* index, size_t len, uint32_t count,
                std::vector<ScriptFileHeader>& records);
// The decoded index for the given records.
std::vector<unsigned char> SerializeIndex(const std::vector<ScriptFileHeader>& records);

}  // namespace package
