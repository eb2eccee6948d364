/*
 * Stores a pack's root prefixes for matching normalized paths, and answers existence through the
 * derived kind's own ReadFile.
 */
#include "resource/pack/BaseFilePack.h"

#include <cctype>

#include "resource/MemTool.h"
#include "resource/PathTool.h"

void BaseFilePack::SetVirtualRootPathList(const std::vector<std::string>& roots) {
    root_list_.clear();
    for (const std::string& root : roots)
        if (!root.empty()) root_list_.push_back(root);
}

bool BaseFilePack::MatchesRoot(std::string_view path) const {
    std::string lowered = PathTool::NormalizePath(path);
    if (lowered.empty()) return false;
    for (char& c : lowered)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    // compare clamps to the path's length, so "/re" against root "/res" is simply unequal.
    for (const std::string& root : root_list_)
        if (lowered.compare(0, root.size(), root) == 0) return true;
    return false;
}

bool BaseFilePack::HasFile(const RealPathInfo& info) {
    ResLoadInfo read = ReadFile(info);
    // Only the result code decides, so an empty file still counts as found.
    const bool found = read.result == RES_LOAD_SUCCESS;
    MemTool::FreeResLoadInfo(read);
    return found;
}
