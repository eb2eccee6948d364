#include "resource/pack/LooseFileIo.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "diag/Log.h"
#include "resource/MemTool.h"
#include "resource/PathTool.h"
#include "resource/ResLoadInfo.h"

int ReadLooseFile(const std::string& file, ResLoadInfo& info) {
    struct stat st;
    if (::stat(file.c_str(), &st) != 0) return RES_LOAD_NOT_FOUND;
    // An empty file succeeds without being opened or given a buffer, so info.data and info.len
    // stay as the caller set them.
    if (st.st_size == 0 && S_ISREG(st.st_mode)) return RES_LOAD_SUCCESS;
    FILE* in = std::fopen(file.c_str(), "rb");
    if (!in) return RES_LOAD_FAILED;
    int result = RES_LOAD_FAILED;
    if (S_ISREG(st.st_mode) && MemTool::MallocResLoadInfo(info, st.st_size)) {
        if (std::fread(info.data, 1, info.len, in) == info.len) {
            result = RES_LOAD_SUCCESS;
        } else {
            info.result = RES_LOAD_SUCCESS;  // lets FreeResLoadInfo release the buffer
            MemTool::FreeResLoadInfo(info);
        }
    }
    std::fclose(in);
    return result;
}

bool IsLooseFile(const std::string& file) {
    struct stat st;
    return ::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(file.c_str(), R_OK) == 0;
}

bool WriteLooseFile(const std::string& file, const unsigned char* data, int len, int logLevel) {
    if (len < 0 || (len > 0 && !data)) return false;
    std::string parent = PathTool::GetParentPath(file);
    if (!parent.empty() && !PathTool::CreateDirectories(parent)) {
        CCLog(logLevel, "cannot create the directory of [%s]", file.c_str());
        return false;
    }
    const std::string part = file + ".part";
    FILE* out = std::fopen(part.c_str(), "wb");
    if (!out) {
        CCLog(logLevel, "fopen [%s] errno[%d] strerror[%s] ", part.c_str(), errno, std::strerror(errno));
        return false;
    }
    // Cleared so that a short write is not logged with an error left over from an earlier call.
    errno = 0;
    bool written = len == 0 || std::fwrite(data, 1, size_t(len), out) == size_t(len);
    if (!written && errno != 0)
        CCLog(logLevel, "fwrite [%s] errno[%d] strerror[%s] ", file.c_str(), errno, std::strerror(errno));
    // fclose flushes what is still buffered, so a full disk may show up only here; its result
    // counts as much as that of fwrite.
    bool closed = std::fclose(out) == 0;
    if (!written || !closed || std::rename(part.c_str(), file.c_str()) != 0) {
        if (written && closed)
            CCLog(logLevel, "rename [%s] errno[%d] strerror[%s] ", file.c_str(), errno, std::strerror(errno));
        std::remove(part.c_str());
        return false;
    }
    return true;
}
