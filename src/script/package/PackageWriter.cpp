/*
 * Builds a package in memory by encoding the entries one after another while collecting their
 * index records. The index is serialized and encoded only after the last entry, when all offsets
 * are known, and the header comes last because it needs both index sizes. The parts are then
 * joined as header, index, data.
 */
#include "script/package/PackageWriter.h"

#include <cstdint>

#include "script/package/PackageCodec.h"
#include "script/package/PackageFormat.h"

namespace package {

bool WritePackage(const std::vector<PackageEntry>& entries, uint32_t key, std::vector<unsigned char>& out,
                  std::string& error) {
    std::vector<ScriptFileHeader> records;
    std::vector<unsigned char> data;
    std::vector<unsigned char> stored;
    records.reserve(entries.size());
    for (const PackageEntry& entry : entries) {
        if (entry.plain.size() > kMaxFilePlainSize) {
            error = entry.path + " is larger than a package file may be";
            return false;
        }
        if (!EncodeBlock(entry.plain.data(), entry.plain.size(), key, stored)) {
            error = entry.path + " does not compress";
            return false;
        }
        // Keeps every offset and stored size within the 32-bit fields of a record.
        if (data.size() + stored.size() > UINT32_MAX) {
            error = "the data block is larger than 4 GiB";
            return false;
        }
        // The offset is the block's length before this entry is appended: stored sizes 30 and 50
        // give offsets 0 and 30.
        records.push_back(
            {entry.path, uint32_t(data.size()), uint32_t(stored.size()), uint32_t(entry.plain.size())});
        data.insert(data.end(), stored.begin(), stored.end());
    }
    std::vector<unsigned char> index = SerializeIndex(records);
    // ParsePackage refuses an index above the same limit.
    if (index.size() > kMaxIndexPlainSize) {
        error = "the index is larger than a package index may be";
        return false;
    }
    std::vector<unsigned char> storedIndex;
    if (!EncodeBlock(index.data(), index.size(), key, storedIndex)) {
        error = "the index does not compress";
        return false;
    }
    DataFileHeader header{kMagic, kVersion, uint32_t(records.size()), uint32_t(storedIndex.size()),
                          uint32_t(index.size())};
    // Drops whatever the caller had in out, which stays untouched on every failure above.
    out.resize(kHeaderSize);
    WriteHeader(header, out.data());
    out.insert(out.end(), storedIndex.begin(), storedIndex.end());
    out.insert(out.end(), data.begin(), data.end());
    return true;
}

}  // namespace package
