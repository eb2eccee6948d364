/*
 * Turns the terrain's prefixes, grid positions and brush ids into virtual file paths. The name
 * builders share one bounded formatter, which hands its text to MapVirtualPath, so a caller gets a
 * mapped path or nullopt. Names that are already plain come back unchanged, and the rest go
 * through PathTool.
 */
#include "world/TerrainData.h"

#include <cstdio>

#include "resource/PathTool.h"

namespace {

// Formats into a bounded buffer; none when the result would not fit a name.
template <class... Args>
std::optional<std::string> BoundedName(const char* format, Args... args) {
    // The extra byte holds the terminator. snprintf returns the length the full text needs, so a
    // 256-character name is refused below instead of being cut short.
    char buffer[SGlobalTerrainData::kMaxNameLength + 1];
    const int length = std::snprintf(buffer, sizeof buffer, format, args...);
    if (length < 0 || static_cast<size_t>(length) > SGlobalTerrainData::kMaxNameLength) return std::nullopt;
    const std::string path = MapVirtualPath(std::string(buffer, static_cast<size_t>(length)));
    if (path.empty()) return std::nullopt;
    return path;
}

}  // namespace

std::vector<std::string> SplitText(const std::string& text, char sep) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t at = text.find(sep, start);
        // "a,,b" gives "a", "" and "b"; empty text gives one empty piece.
        parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) break;
        start = at + 1;
    }
    return parts;
}

std::string MapVirtualPath(const std::string& name) {
    // Most names are already virtual paths: "/" first, no "\\", no empty, "." or ".." parts.
    bool plain = !name.empty() && name[0] == '/' && name.size() <= PathTool::kMaxPathLength;
    // A false alarm such as "/.x" only costs the slower route through PathTool.
    for (size_t i = 0; plain && i < name.size(); ++i) {
        const char c = name[i];
        if (c == '\\' || c == ' ') plain = false;
        if (c == '/' && i + 1 < name.size() && (name[i + 1] == '/' || name[i + 1] == '.')) plain = false;
    }
    if (plain && name.back() == '/') plain = false;
    if (plain) return name;
    return PathTool::NormalizePath(PathTool::CombinePath("/", name));
}

std::optional<std::string> SGlobalTerrainData::generateSliceName(int x, int y, uint32_t recordFlags) const {
    // Rows are 1-based, so with 10 rows y = 1 becomes 10 and y = 10 becomes 1.
    if ((flags & 1) == 0) y = rows - y + 1;
    // The row comes before the column: x = 3, y = 7 gives "0703".
    return BoundedName("%s%s%02d%02d%s", slicePrefix.c_str(), nameInfix.c_str(), y, x,
                       (recordFlags & 2) ? ".jpg" : ".csprite");
}

std::optional<std::string> SGlobalTerrainData::generateAlphamap(int x, int y) const {
    // The row is used as passed, whatever flags says. The leading "." means the name never counts
    // as plain, so it is always normalised.
    return BoundedName(".%s%s%02d%02d_a.png", slicePrefix.c_str(), nameInfix.c_str(), y, x);
}

std::optional<std::string> SGlobalTerrainData::getTexbrushName(int i) const {
    if (i < 1 || static_cast<size_t>(i) > brushNames.size()) return std::nullopt;
    return BoundedName("%s%s", brushPrefix.c_str(), brushNames[static_cast<size_t>(i) - 1].c_str());
}
