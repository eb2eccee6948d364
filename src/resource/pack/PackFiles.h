#pragma once
// Where a pack keeps its files below the game root.
#include <string>

// gameRoot + "/pack/dbpack/" + name + ".tvdb": database pack contents and versions.
std::string SqlitePackDbPath(const std::string& gameRoot, const std::string& name);
// gameRoot + "/pack/rawpack/" + name + ".tvdb": the versions of a loose-file pack.
std::string RawPackDbPath(const std::string& gameRoot, const std::string& name);
// gameRoot + "/version/remote/" + name + ".wvf": the pack's remote version list.
std::string PackVersionListPath(const std::string& gameRoot, const std::string& name);
