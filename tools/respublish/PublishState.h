#pragma once
// What has been published so far: the overall version and, per served file,
// the version it was last changed in, with the MD5 and size of its served bytes.
// Kept as text in <published>/respublish.state, one tab-separated line per file.
#include <map>
#include <string>

namespace respublish {

struct PublishedFile {
    int version = 0;
    std::string md5;  // lower-case hex of the bytes as served
    long long size = 0;
};

struct PublishState {
    int version = 0;                             // 0: nothing published yet
    std::map<std::string, PublishedFile> files;  // by virtual path
};

// The state file's place below the published folder.
std::string StateFilePath(const std::string& published);
// Reads the state; a missing file is an empty history. False (message printed)
// when the file exists but cannot be read or parsed.
bool LoadState(const std::string& path, PublishState& out);
// Writes the state beside path and renames it over path. False (message printed) on failure.
bool SaveState(const std::string& path, const PublishState& state);

}  // namespace respublish
