#include "resource/pack/RawFilePack.h"

#include <cstring>
#include <vector>

#include "eng/Services.h"
#include "resource/MemTool.h"
#include "resource/PathTool.h"
#include "resource/pack/LooseFileIo.h"
#include "resource/pack/PackFiles.h"
#include "resource/pack/PackPathGuard.h"

RawFilePack::RawFilePack(const std::string& name, const std::string& gameRoot, const std::string& tempRoot)
    : VersionFilePack(name, RawPackDbPath(gameRoot, name), PackVersionListPath(gameRoot, name),
                      PACK_DATA_LOOSE_FILE),
      game_root_(gameRoot),
      temp_root_(tempRoot) {}

ResLoadInfo RawFilePack::ReadFile(const RealPathInfo& info) {
    ResLoadInfo out;
    ResetResLoadInfo(out);
    out.path_info = info;
    std::string file;
    if (!LocateLooseFile(info.path, game_root_, temp_root_, true, file)) {
        out.result = RES_LOAD_FAILED;
        return out;
    }
    out.result = ReadLooseFile(file, out);
    if (out.result != RES_LOAD_NOT_FOUND) return out;
    // Copied into a request buffer so that every buffer a pack returns is freed one way.
    std::vector<char> packaged;
    // If the package lacks the file too, out keeps the not-found result of the disk read.
    if (eng::FileUtils::shared().getFileData(PathTool::TrimSlash(info.path), &packaged)) {
        if (MemTool::MallocResLoadInfo(out, int64_t(packaged.size()))) {
            // An empty vector may hand out a null pointer, which memcpy must not be given even for
            // zero bytes.
            if (!packaged.empty()) std::memcpy(out.data, packaged.data(), packaged.size());
            out.result = RES_LOAD_SUCCESS;
        } else {
            out.result = RES_LOAD_FAILED;
        }
    }
    return out;
}

bool RawFilePack::HasFile(const RealPathInfo& info) {
    std::string file;
    if (!LocateLooseFile(info.path, game_root_, temp_root_, true, file)) return false;
    if (IsLooseFile(file)) return true;
    // ReadFile turns to the package only when nothing at all is there.
    return !PathTool::IsFileExsit(file) && eng::FileUtils::shared().isFileExist(PathTool::TrimSlash(info.path));
}

bool RawFilePack::WriteImpl(const RealPathInfo& info, const unsigned char* data, int len) {
    std::string file;
    return LocateLooseFile(info.path, game_root_, temp_root_, false, file) && WriteLooseFile(file, data, len, 1);
}
