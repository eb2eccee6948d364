/*
 * Builds a version list in one buffer and writes it with a single call: a header, then a
 * fixed-size record per entry, then a fixed-size name slot per entry in the same order.
 */
#include "VersionListWriter.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "ContentTree.h"
#include "resource/pack/LooseFileIo.h"
#include "resource/pack/VersionListFormat.h"

namespace packtool {

bool WriteVersionList(const std::string& path, std::vector<VersionListEntry> entries) {
    std::sort(entries.begin(), entries.end(),
              [](const VersionListEntry& a, const VersionListEntry& b) { return a.vpath < b.vpath; });
    const size_t count = entries.size();
    // Starting from zeros matters: header bytes not set below and the rest of each name slot stay
    // zero.
    std::vector<unsigned char> bytes(wvf::RequiredSize(int32_t(count), true), 0);
    std::memcpy(bytes.data(), wvf::kMagic, sizeof wvf::kMagic);
    wvf::WriteU32(&bytes[wvf::kCountOffset], uint32_t(count));
    wvf::WriteU32(&bytes[wvf::kNamesOffset], 1);
    unsigned char* record = &bytes[wvf::kHeaderSize];
    // Names begin after the last record, so with 3 entries at kHeaderSize + 3 * kRecordSize.
    unsigned char* name = record + count * wvf::kRecordSize;
    for (const VersionListEntry& entry : entries) {
        wvf::WriteU32(record, entry.hash.hash0);
        wvf::WriteU32(record + 4, entry.hash.hash1);
        wvf::WriteU32(record + 8, entry.hash.hash2);
        wvf::WriteU32(record + 12, uint32_t(entry.version));
        // At most kNameSize - 1 bytes are copied, which leaves a closing zero; a longer path is
        // cut.
        std::memcpy(name, entry.vpath.data(), std::min(entry.vpath.size(), wvf::kNameSize - 1));
        record += wvf::kRecordSize;
        name += wvf::kNameSize;
    }
    if (!WriteLooseFile(path, bytes.data(), int(bytes.size()), 1)) {
        std::fprintf(stderr, "%s: cannot write %s\n", g_programName, path.c_str());
        return false;
    }
    return true;
}

}  // namespace packtool
