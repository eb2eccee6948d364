/*
 * Checks a package from the outside in: header, index bounds, decoded index, then each record
 * against the data block. Each stage relies on the limits proved by the one before, so their order
 * matters. On failure, out may be partly filled and only the error text is meaningful.
 */
#include "script/package/PackageParser.h"

#include "script/package/PackageCodec.h"

namespace package {

bool ParsePackage(const unsigned char* data, size_t len, uint32_t key, ParsedPackage& out,
                  std::string& error) {
    out.records.clear();
    DataFileHeader& h = out.header;
    // Success also proves len is at least kHeaderSize, so the subtraction in the index check
    // cannot wrap.
    if (!ReadHeader(data, len, h)) {
        error = "shorter than its header";
        return false;
    }
    if (h.magic != kMagic || h.version != kVersion) {
        error = "bad magic or version";
        return false;
    }
    // Bounded before the index buffer is allocated.
    if (h.index_size > len - kHeaderSize) {
        error = "index runs past the end of the file";
        return false;
    }
    if (h.index_plain_size > kMaxIndexPlainSize || !PlausibleInflation(h.index_size, h.index_plain_size) ||
        uint64_t(h.entry_count) * kMinRecordSize > h.index_plain_size) {
        error = "index sizes out of bounds";
        return false;
    }
    std::vector<unsigned char> index(h.index_plain_size);
    if (!DecodeBlock(data + kHeaderSize, h.index_size, key, index.data(), index.size())) {
        error = "index does not decode";
        return false;
    }
    if (!ParseIndex(index.data(), index.size(), h.entry_count, out.records)) {
        error = "index records malformed";
        return false;
    }
    // The index was shown to end within len, so data_size cannot wrap; it is 0 when nothing
    // follows the index.
    out.data_offset = kHeaderSize + h.index_size;
    out.data_size = len - out.data_offset;
    for (const ScriptFileHeader& r : out.records) {
        // Summed in 64 bits: offset 0xFFFFFFFF plus size 2 would wrap to 1 in 32 bits and pass.
        if (uint64_t(r.offset) + r.stored_size > out.data_size) {
            error = "entry " + r.path + " lies outside the data block";
            return false;
        }
        if (r.plain_size > kMaxFilePlainSize || !PlausibleInflation(r.stored_size, r.plain_size)) {
            error = "entry " + r.path + " claims an impossible plain size";
            return false;
        }
    }
    return true;
}

}  // namespace package
