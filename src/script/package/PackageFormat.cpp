/*
 * Converts the package header and the index records between structs and little-endian bytes.
 * ParsePackage calls ReadHeader, then hands the decoded index to ParseIndex; WritePackage runs
 * SerializeIndex before WriteHeader, because the header holds the index sizes. Both directions
 * work byte by byte, so host byte order and alignment do not matter.
 */
#include "script/package/PackageFormat.h"

namespace package {
namespace {

uint32_t LoadU32(const unsigned char* p) {
    // Each byte is widened to unsigned before its shift, so a high top byte never reaches a sign
    // bit.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void StoreU32(unsigned char* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

void AppendU32(std::vector<unsigned char>& out, uint32_t v) {
    unsigned char bytes[4];
    StoreU32(bytes, v);
    out.insert(out.end(), bytes, bytes + 4);
}

}  // namespace

bool ReadHeader(const unsigned char* data, size_t len, DataFileHeader& header) {
    if (!data || len < kHeaderSize) return false;
    header.magic = LoadU32(data);
    header.version = LoadU32(data + 4);
    header.entry_count = LoadU32(data + 8);
    header.index_size = LoadU32(data + 12);
    header.index_plain_size = LoadU32(data + 16);
    return true;
}

void WriteHeader(const DataFileHeader& header, unsigned char out[kHeaderSize]) {
    StoreU32(out, header.magic);
    StoreU32(out + 4, header.version);
    StoreU32(out + 8, header.entry_count);
    StoreU32(out + 12, header.index_size);
    StoreU32(out + 16, header.index_plain_size);
}

bool PlausibleInflation(uint64_t stored_size, uint64_t plain_size) {
    // For example, 10 stored bytes allow at most 10 * 1032 + 64 = 10384 plain bytes; the 64-bit
    // product cannot wrap for 32-bit sizes.
    return plain_size <= stored_size * kMaxInflateRatio + kInflateSlack;
}

bool ParseIndex(const unsigned char* index, size_t len, uint32_t count,
                std::vector<ScriptFileHeader>& records) {
    records.clear();
    // Stops a false count before the reserve: 3 records need at least 48 bytes.
    if (uint64_t(count) * kMinRecordSize > len) return false;
    records.reserve(count);
    size_t pos = 0;
    for (uint32_t i = 0; i < count; ++i) {
        if (len - pos < 4) return false;
        uint32_t pathLen = LoadU32(index + pos);
        pos += 4;
        // The path length is tested first so that the second subtraction cannot wrap. With 20
        // bytes left, a path of 9 fails, as only 11 remain for the three numbers.
        if (pathLen > len - pos || len - pos - pathLen < 12) return false;
        ScriptFileHeader record;
        record.path.assign(reinterpret_cast<const char*>(index + pos), pathLen);
        pos += pathLen;
        record.offset = LoadU32(index + pos);
        record.stored_size = LoadU32(index + pos + 4);
        record.plain_size = LoadU32(index + pos + 8);
        pos += 12;
        records.push_back(std::move(record));
    }
    return pos == len;
}

std::vector<unsigned char> SerializeIndex(const std::vector<ScriptFileHeader>& records) {
    std::vector<unsigned char> out;
    for (const ScriptFileHeader& record : records) {
        AppendU32(out, uint32_t(record.path.size()));
        out.insert(out.end(), record.path.begin(), record.path.end());
        AppendU32(out, record.offset);
        AppendU32(out, record.stored_size);
        AppendU32(out, record.plain_size);
    }
    return out;
}

}  // namespace package
