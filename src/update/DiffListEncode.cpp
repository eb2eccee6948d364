/*
 * Serializes a difference list in the record order that Decode reads back. The records are
 * gathered as plain bytes, deflated, enciphered in place, and put behind a header that can only be
 * written once both body sizes are known.
 */
#include <cstring>

#include "resource/DataDeflate.h"
#include "resource/DataEncrypt.h"
#include "update/DiffList.h"

namespace DiffList {

namespace {

void AppendLE32(std::vector<unsigned char>& out, uint32_t value) {
    // Lowest byte first: 0x0102 becomes 02 01 00 00.
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<unsigned char>(value >> shift));
}

void AppendString(std::vector<unsigned char>& out, const std::string& text) {
    AppendLE32(out, uint32_t(text.size()));
    out.insert(out.end(), text.begin(), text.end());
}

}  // namespace

std::vector<unsigned char> Encode(const std::vector<LoadingFileInfo>& files, int layout, uint32_t key) {
    std::vector<unsigned char> plain;
    uint32_t total_size = 0;
    for (const LoadingFileInfo& file : files) {
        AppendString(plain, file.path);
        AppendLE32(plain, uint32_t(file.size));
        AppendLE32(plain, uint32_t(file.priority));
        if (layout == 2) AppendString(plain, file.md5);
        // Unsigned, so the sum wraps modulo 2^32 instead of overflowing; Decode does not check it.
        total_size += uint32_t(file.size);
    }
    std::vector<unsigned char> packed(DataDeflate::Bound(plain.size()));
    int64_t packed_size = DataDeflate::Deflate(packed.data(), packed.size(), plain.data(), plain.size());
    // An empty result means deflating failed, since a successful one holds at least the header.
    if (packed_size < 0) return {};
    // Trimmed to the real stream before enciphering, so the cipher and the packed size in the
    // header cover the same bytes.
    packed.resize(size_t(packed_size));
    DataEncrypt::EncryptDataAsWow(packed.data(), packed.size(), key);

    std::vector<unsigned char> out;
    out.reserve(kHeaderSize + packed.size());
    AppendLE32(out, kLayout2Magic);
    AppendLE32(out, total_size);
    AppendLE32(out, uint32_t(files.size()));
    AppendLE32(out, uint32_t(packed.size()));
    AppendLE32(out, uint32_t(plain.size()));
    out.insert(out.end(), packed.begin(), packed.end());
    return out;
}

}  // namespace DiffList
