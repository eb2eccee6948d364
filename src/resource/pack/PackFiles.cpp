/*
 * Builds the paths of a pack's database and version list by joining a fixed subfolder, the pack
 * name and an extension to the game root.
 */
#include "resource/pack/PackFiles.h"

#include "resource/PathTool.h"

std::string SqlitePackDbPath(const std::string& gameRoot, const std::string& name) {
    return PathTool::CombinePath(gameRoot, "pack/dbpack/" + name + ".tvdb");
}

std::string RawPackDbPath(const std::string& gameRoot, const std::string& name) {
    return PathTool::CombinePath(gameRoot, "pack/rawpack/" + name + ".tvdb");
}

std::string PackVersionListPath(const std::string& gameRoot, const std::string& name) {
    return PathTool::CombinePath(gameRoot, "version/remote/" + name + ".wvf");
}
