#pragma once
// Writes version list files (".wvf").
#include <string>
#include <vector>

#include "resource/PathHashInfo.h"

namespace packtool {

struct VersionListEntry {
    std::string vpath;
    PathHashInfo hash;
    int version;
};

// Writes the list with its names, records sorted by path, header bytes 4-71 zero;
// replaces an existing file whole. False (message printed) on failure.
bool WriteVersionList(const std::string& path, std::vector<VersionListEntry> entries);

}  // namespace packtool
