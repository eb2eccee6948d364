/*
 * Loads a remote version list into memory as records in file order plus an index from path hash to
 * record position. Load works out the needed size from the header, reads just that many bytes and
 * passes them to Parse, which checks them again and fills the records. Each attempt first clears
 * the previous list, and valid_ is set only at the end, so a failed load leaves the reader empty.
 */
#include "resource/pack/RemoteVersionReader.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "diag/Log.h"
#include "resource/pack/VersionListFormat.h"

namespace {

struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};

bool Refuse(const std::string& label) {
    CCLog(4, "error wvf file %s", label.c_str());
    return false;
}

}  // namespace

RemoteVersionReader::RemoteVersionReader(const std::string& path) { Load(path); }

void RemoteVersionReader::Reset() {
    valid_ = false;
    hasNames_ = false;
    records_.clear();
    index_.clear();
}

bool RemoteVersionReader::Load(const std::string& path) {
    Reset();
    std::unique_ptr<FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    // A file that cannot be opened fails without a log line, unlike a malformed one.
    if (!file) return false;
    struct stat st;
    // Asking the open handle, not the path, ties the size and type to the file being read even if
    // the path is replaced meanwhile.
    if (::fstat(fileno(file.get()), &st) != 0 || !S_ISREG(st.st_mode)) return Refuse(path);
    unsigned char header[wvf::kHeaderSize];
    if (uint64_t(st.st_size) < wvf::kHeaderSize || std::fread(header, 1, sizeof header, file.get()) != sizeof header)
        return Refuse(path);
    // Only the bytes the header promises are read, and only when the file holds them.
    int32_t count = int32_t(wvf::ReadU32(header + wvf::kCountOffset));
    bool hasNames = wvf::ReadU32(header + wvf::kNamesOffset) != 0;
    uint64_t need = wvf::RequiredSize(count, hasNames);
    // Checked before allocating, so a huge count in a short file cannot request more memory than
    // the file's own size.
    if (need == 0 || need > uint64_t(st.st_size)) return Refuse(path);
    // A list this device cannot hold is refused like any other bad list.
    try {
        std::vector<unsigned char> bytes(need);
        std::memcpy(bytes.data(), header, sizeof header);
        size_t rest = size_t(need) - sizeof header;
        if (rest && std::fread(bytes.data() + sizeof header, 1, rest, file.get()) != rest) return Refuse(path);
        return Parse(bytes.data(), bytes.size(), path);
    } catch (const std::bad_alloc&) {
        Reset();
        return Refuse(path);
    }
}

bool RemoteVersionReader::Parse(const unsigned char* data, size_t size, const std::string& label) {
    Reset();
    if (!data || size < wvf::kHeaderSize || std::memcmp(data, wvf::kMagic, sizeof wvf::kMagic) != 0)
        return Refuse(label);
    int32_t count = int32_t(wvf::ReadU32(data + wvf::kCountOffset));
    bool hasNames = wvf::ReadU32(data + wvf::kNamesOffset) != 0;
    uint64_t need = wvf::RequiredSize(count, hasNames);
    if (need == 0 || need > size) return Refuse(label);
    try {
        ReadRecords(data, size_t(count), hasNames);
    } catch (const std::bad_alloc&) {
        // Memory can run out after some records are stored, so the partial list is dropped.
        Reset();
        return Refuse(label);
    }
    hasNames_ = hasNames;
    valid_ = true;
    return true;
}

void RemoteVersionReader::ReadRecords(const unsigned char* data, size_t count, bool hasNames) {
    records_.resize(count);
    const unsigned char* record = data + wvf::kHeaderSize;
    // The names form a block of their own after the last record: with 2 records, the first name
    // starts 2 * kRecordSize bytes past the header. Name i belongs to record i.
    const unsigned char* name = record + count * wvf::kRecordSize;
    for (size_t i = 0; i < count; ++i, record += wvf::kRecordSize) {
        RealPathInfo& info = records_[i];
        // Leaves path as an empty string when the list carries no names.
        std::memset(&info, 0, sizeof info);
        info.hash = {wvf::ReadU32(record), wvf::ReadU32(record + 4), wvf::ReadU32(record + 8)};
        info.version = int32_t(wvf::ReadU32(record + 12));
        if (hasNames) {
            // The last byte is the terminator whatever the file says.
            std::memcpy(info.path, name, wvf::kNameSize - 1);
            info.path[wvf::kNameSize - 1] = '\0';
            name += wvf::kNameSize;
        }
        // emplace keeps the first entry for a repeated hash, so QueryVersion answers from the
        // earlier record while GetAllFileInfo returns both.
        index_.emplace(info.hash, i);
    }
}

bool RemoteVersionReader::QueryVersion(const RealPathInfo& info, int& version) const {
    auto found = index_.find(info.hash);
    if (found == index_.end()) return false;
    version = records_[found->second].version;
    return true;
}

bool RemoteVersionReader::GetAllFileInfo(std::vector<RealPathInfo>& out) const {
    if (!valid_) return false;
    // Replaces whatever out held; when no valid list is loaded, out is left alone.
    out = records_;
    return true;
}
