/*
 * Builds path records and attaches an expected digest. Building a record clears has_md5, so the
 * digest has to be set afterwards.
 */
#include "resource/RealPathInfo.h"

#include <cstring>

#include "resource/PathTool.h"

bool MakeRealPathInfo(std::string_view path, RealPathInfo& info) {
    std::memset(&info, 0, sizeof info);
    std::string normalized = PathTool::NormalizePath(path);
    if (normalized.empty()) return false;
    // The copy brings no terminator; the NUL after the text is left over from the memset.
    std::memcpy(info.path, normalized.data(), normalized.size());
    info.hash = PathTool::GetPathHashInfo(normalized);
    info.parent_hash = PathTool::GetPathHashInfo(PathTool::GetParentPath(normalized));
    return true;
}

bool SetRealPathMd5(RealPathInfo& info, std::string_view md5) {
    if (md5.size() != sizeof info.md5) return false;
    std::memcpy(info.md5, md5.data(), sizeof info.md5);
    info.has_md5 = true;
    return true;
}
