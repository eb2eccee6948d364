#pragma once
// Reads a version list file (".wvf") downloaded from the resource server. The file
// is outside data: a list whose count, size, magic or names do not add up is
// refused as a whole.
#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "resource/PathHashInfo.h"
#include "resource/RealPathInfo.h"

class RemoteVersionReader {
public:
    // An invalid reader; Load or Parse fills it.
    RemoteVersionReader() = default;
    // Reads the file at path (see Load).
    explicit RemoteVersionReader(const std::string& path);

    // Reads a version list file. A missing file leaves the reader invalid without
    // a message; a file that is not a sound list logs "error wvf file %s".
    bool Load(const std::string& path);
    // Reads a version list held in memory; label names it in the log line.
    bool Parse(const unsigned char* data, size_t size, const std::string& label);

    bool IsDataValid() const { return valid_; }
    bool IsContainFileName() const { return hasNames_; }
    // The version listed for info.hash (the first of equal hashes); false when absent.
    bool QueryVersion(const RealPathInfo& info, int& version) const;
    // Every record in file order, with its path when the list has names; false when invalid.
    bool GetAllFileInfo(std::vector<RealPathInfo>& out) const;
    // The records in file order.
    const std::vector<RealPathInfo>& Records() const { return records_; }

private:
    void Reset();
    // Fills the records (and their index) of a list whose size was checked.
    void ReadRecords(const unsigned char* data, size_t count, bool hasNames);

    bool valid_ = false;
    bool hasNames_ = false;
    std::vector<RealPathInfo> records_;
    std::map<PathHashInfo, size_t> index_;  // hash -> first record with it
};
