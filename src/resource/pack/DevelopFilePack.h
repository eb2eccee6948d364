#pragma once
// A development pack: plain files under the game root, no versions, never fetched
// from the server.
#include <string>

#include "resource/pack/BaseFilePack.h"

class DevelopFilePack : public BaseFilePack {
public:
    DevelopFilePack(const std::string& name, const std::string& gameRoot, const std::string& tempRoot);

    bool IsFileInPack(const std::string& path) override;
    // has_local: the file exists; has_remote: always; versions 0; try_remote: never.
    void QueryVersionInfo(const RealPathInfo& info, bool& has_local, int& local_version, std::string& md5,
                          bool& has_remote, int& remote_version, bool& try_remote) override;
    using BaseFilePack::QueryVersionInfo;
    // As a loose-file pack without the application package: missing gives 2.
    ResLoadInfo ReadFile(const RealPathInfo& info) override;
    bool HasFile(const RealPathInfo& info) override;
    // Writes the file under the game root; no version is recorded.
    bool WriteFile(const RealPathInfo& info, const unsigned char* data, int len, int version,
                   std::string md5) override;
    // Nothing to list.
    bool CheckNeedUpdateFiles(std::vector<RealPathInfo>& out) override { return false; }
    bool IsNeedTryRemote() override { return false; }

private:
    std::string game_root_;
    std::string temp_root_;
};
