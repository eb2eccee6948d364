#include "resource/pack/DevelopFilePack.h"

#include "resource/PathTool.h"
#include "resource/pack/LooseFileIo.h"
#include "resource/pack/PackPathGuard.h"

DevelopFilePack::DevelopFilePack(const std::string& name, const std::string& gameRoot, const std::string& tempRoot)
    : BaseFilePack(name), game_root_(gameRoot), temp_root_(tempRoot) {}

bool DevelopFilePack::IsFileInPack(const std::string& path) { return MatchesRoot(path); }

void DevelopFilePack::QueryVersionInfo(const RealPathInfo& info, bool& has_local, int& local_version,
                                       std::string& md5, bool& has_remote, int& remote_version, bool& try_remote) {
    local_version = remote_version = 0;
    md5.clear();
    try_remote = false;
    std::string file;
    // A refused path stops before the disk is touched and is reported as not held locally, not as
    // an error.
    has_local = LocateLooseFile(info.path, game_root_, temp_root_, true, file) && PathTool::IsFileExsit(file);
    has_remote = true;
}

ResLoadInfo DevelopFilePack::ReadFile(const RealPathInfo& info) {
    ResLoadInfo out;
    ResetResLoadInfo(out);
    out.path_info = info;
    std::string file;
    // A refused path gives result 1, while a missing file gets its 2 from ReadLooseFile.
    out.result = LocateLooseFile(info.path, game_root_, temp_root_, true, file) ? ReadLooseFile(file, out)
                                                                                : int(RES_LOAD_FAILED);
    return out;
}

bool DevelopFilePack::HasFile(const RealPathInfo& info) {
    std::string file;
    return LocateLooseFile(info.path, game_root_, temp_root_, true, file) && IsLooseFile(file);
}

bool DevelopFilePack::WriteFile(const RealPathInfo& info, const unsigned char* data, int len, int version,
                                std::string md5) {
    std::string file;
    return LocateLooseFile(info.path, game_root_, temp_root_, false, file) && WriteLooseFile(file, data, len, 3);
}
