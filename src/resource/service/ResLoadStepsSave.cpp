/*
 * Decides where a download may be written below the game root and writes it there. LocateSaveFile
 * must succeed first, as its file is what SaveDownload takes.
 */
#include "resource/service/ResLoadStepsSave.h"

#include <cstring>
#include <string_view>

#include "resource/PathTool.h"
#include "resource/pack/PackPathGuard.h"

namespace ResLoadSteps {
namespace {

// "//x", "\\x", "C:/x" or "http://x" after the one leading "/" a virtual path has.
bool NamesAbsolutePlace(std::string_view rel) {
    if (rel.empty()) return true;
    if (rel[0] == '/' || rel[0] == '\\') return true;
    // Only the first component is searched for a colon: "C:/x" is refused, "a/b:c" passes here.
    const size_t separator = rel.find_first_of("/\\");
    const std::string_view first = rel.substr(0, separator);
    return first.find(':') != std::string_view::npos;
}

}  // namespace

bool LocateSaveFile(const std::string& gameRoot, const char* savePath, std::string& file) {
    file.clear();
    // At most 256 characters are read, so a field filled to that size needs no terminator.
    const std::string_view path(savePath, strnlen(savePath, 256));
    const std::string_view rel = path.substr(!path.empty() && path[0] == '/' ? 1 : 0);
    if (NamesAbsolutePlace(rel)) {
        LogRefusedPath(path);
        return false;
    }
    return LocateLooseFile(rel, gameRoot, std::string(), false, file);
}

bool SaveDownload(const std::string& file, const ResLoadInfo& info) {
    // An empty download may have null data; "" stands in with length 0.
    return PathTool::SaveDataToFile(file, info.data ? static_cast<const void*>(info.data) : "", info.len);
}

}  // namespace ResLoadSteps
