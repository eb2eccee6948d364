#pragma once
// A loose-file pack: plain files under the game root, the application package as
// fallback for reads, versions in gameRoot/pack/rawpack/<name>.tvdb.
#include <string>

#include "resource/pack/VersionFilePack.h"

class RawFilePack : public VersionFilePack {
public:
    RawFilePack(const std::string& name, const std::string& gameRoot, const std::string& tempRoot);

    // The file under the game root ("/%tmp%/" paths: under the temp root), else
    // the same path inside the application package. Paths that would leave their
    // root give result 1. The packaged bytes are copied into a request buffer too,
    // so MemTool::FreeResLoadInfo releases whatever this returns.
    ResLoadInfo ReadFile(const RealPathInfo& info) override;
    // The same places, without reading: a regular file or a packaged one.
    bool HasFile(const RealPathInfo& info) override;
    // Writes the file under the game root (no "/%tmp%/" substitution), replacing
    // an existing one whole.
    bool WriteImpl(const RealPathInfo& info, const unsigned char* data, int len) override;

private:
    std::string game_root_;
    std::string temp_root_;
};
