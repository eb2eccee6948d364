#include <cstring>
#include <string>

#include "diag/Log.h"
#include "resource/pack/BaseFilePack.h"
#include "resource/service/ResLoadSteps.h"
#include "resource/service/ResLoadStepsDetail.h"

namespace ResLoadSteps {
namespace {

// Files below "/%tmp%/" are scratch copies that no version list describes.
bool IsTempPath(const char* path) { return std::strstr(path, "/%tmp%/") != nullptr; }

// A local copy whose version disagrees with the list is left for the fallback
// threads to fetch; without them it is served as it is.
bool IsOutdated(BaseFilePack& pack, const RealPathInfo& info) {
    bool hasLocal = false, hasRemote = false, tryRemote = false;
    int localVersion = 0, remoteVersion = 0;
    std::string md5;
    pack.QueryVersionInfo(info, hasLocal, localVersion, md5, hasRemote, remoteVersion, tryRemote);
    return localVersion != 0 && remoteVersion != 0 && localVersion != remoteVersion && tryRemote &&
           !IsTempPath(info.path);
}

bool LoadLocal(ResStepHost& host, ResLoadInfo& info) {
    BaseFilePack* pack = host.FindExpectFilePack(info.path_info);
    if (!pack) return false;
    if (host.IsFallbackRunning() && IsOutdated(*pack, info.path_info)) return false;
    ResLoadInfo read = pack->ReadFile(info.path_info);
    if (read.result != RES_LOAD_SUCCESS) {
        ReleaseData(read);
        return false;
    }
    info.data = read.data;
    info.len = read.len;
    info.result = RES_LOAD_SUCCESS;
    return InflateIfNeeded(info);
}

}  // namespace

bool ExcuteSimpleResRequest(ResStepHost& host, ResLoadInfo& info) {
    FailWith(info, RES_LOAD_FAILED);
    if (LoadLocal(host, info)) return true;
    FailWith(info, RES_LOAD_FAILED);
    CCLog(4, "res_load_info->request_type[%d] path[%s] ExcuteSimpleResRequest   Error", info.request_type,
          info.path_info.path);
    return false;
}

}  // namespace ResLoadSteps
