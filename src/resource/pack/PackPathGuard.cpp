/*
 * Turns a virtual path into a file path and refuses one that would leave its root. LocateLooseFile
 * looks for ".." both before and after it removes the temp mark, then confirms that the joined
 * path lies below the root.
 */
#include "resource/pack/PackPathGuard.h"

#include "diag/Log.h"
#include "resource/PathTool.h"

namespace {

constexpr std::string_view kTmpMark = "/%tmp%/";

bool IsStrictlyBelow(const std::string& file, const std::string& root) {
    if (file.size() <= root.size() || file.compare(0, root.size(), root) != 0) return false;
    // The separator test rejects siblings that share the prefix: for root "/data/res",
    // "/data/res/a" passes and "/data/resfoo/a" does not.
    return root.empty() ? file != "/" : file[root.size()] == '/';
}

}  // namespace

bool HasParentComponent(std::string_view path) {
    for (const std::string& part : PathTool::BreakPaths(path))
        if (part == "..") return true;
    return false;
}

void LogRefusedPath(std::string_view path) {
    CCLog(1, "refused path outside root [%.*s]", int(path.size()), path.data());
}

bool IsPackPathSafe(std::string_view path) {
    if (!HasParentComponent(path)) return true;
    LogRefusedPath(path);
    return false;
}

bool LocateLooseFile(std::string_view vpath, const std::string& gameRoot, const std::string& tempRoot,
                     bool substituteTmp, std::string& file) {
    if (!IsPackPathSafe(vpath)) return false;
    std::string rel(vpath);
    const std::string* root = &gameRoot;
    if (substituteTmp && rel.find(kTmpMark) != std::string::npos) {
        // Each search starts again from the front, so a mark formed by joining the pieces around a
        // removed one is caught too.
        for (size_t at; (at = rel.find(kTmpMark)) != std::string::npos;)
            rel.erase(at, kTmpMark.size());
        root = &tempRoot;
    }
    // Removing the mark can join pieces into a new "..", and the join must land
    // below the root whatever the path held.
    std::string base = PathTool::CombinePath(*root, "");
    file = PathTool::CombinePath(*root, rel);
    // For example, "x/./%tmp%/./y" passes the first check but has become "x/../y" by now.
    if (HasParentComponent(rel) || !IsStrictlyBelow(file, base)) {
        LogRefusedPath(vpath);
        file.clear();
        return false;
    }
    return true;
}
