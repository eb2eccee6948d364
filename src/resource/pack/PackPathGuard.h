#pragma once
// Keeps virtual paths, which reach the packs from downloaded data, inside the
// folder they name: a ".." component or a joined file path outside its root is
// refused with one level-1 line "refused path outside root [%s]".
#include <string>
#include <string_view>

// True when a component of path (split at "/" and "\\") is "..".
bool HasParentComponent(std::string_view path);
// Logs the refusal line for path.
void LogRefusedPath(std::string_view path);
// False (and the refusal line) when path has a ".." component.
bool IsPackPathSafe(std::string_view path);

// The file that holds the virtual path vpath of a loose-file pack: vpath joined
// to gameRoot, or, when substituteTmp is set and vpath contains "/%tmp%/", what is
// left after removing every "/%tmp%/" joined to tempRoot. False (and the refusal
// line) when vpath has a ".." component or the result is not strictly below its root.
bool LocateLooseFile(std::string_view vpath, const std::string& gameRoot, const std::string& tempRoot,
                     bool substituteTmp, std::string& file);
