#pragma once
// A normalized path with its hashes: the fixed-size record that travels by value
// between the resource threads.
#include <cstdint>
#include <string_view>

#include "resource/PathHashInfo.h"

struct RealPathInfo {
    char path[256];            // normalized path, NUL-terminated
    char md5[32];              // expected digest, 32 lower-case hex characters, no NUL
    bool has_md5;              // md5 is set and a download must match it
    PathHashInfo hash;         // hashes of path
    PathHashInfo parent_hash;  // hashes of PathTool::GetParentPath(path)
    int32_t version;           // remote version once known; 0 = none known
};

// Zeroes info, then fills path, hash and parent_hash from the normalized form of
// path. False (info left zeroed, one log line) when the normalized path does not
// fit the 255 bytes of the path field.
bool MakeRealPathInfo(std::string_view path, RealPathInfo& info);

// Sets the expected digest from 32 hex characters; false (nothing set) for any other length.
bool SetRealPathMd5(RealPathInfo& info, std::string_view md5);
