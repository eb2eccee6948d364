// Answers about one file on the calling thread: whether its pack holds it, and
// its bytes read the way the loader thread reads them.
#include "diag/Log.h"
#include "resource/MemTool.h"
#include "resource/pack/BaseFilePack.h"
#include "resource/service/ResLoadSteps.h"
#include "resource/service/ResService.h"
#include "resource/service/ResServiceImpl.h"

// One bound for what the service hands out in one piece, read or inflated.
static_assert(ResService::kMaxReadBytes == ResLoadSteps::kMaxInflatedBytes);

bool ResService::IsFileExist(const std::string& path) {
    const RealPathInfo info = GetRealPathInfo(path);
    BaseFilePack* pack = FindExpectFilePack(info);
    return pack && pack->HasFile(info);
}

ResService::ReadNowResult ResService::ReadFileNow(const std::string& path, ResLoadInfo& out) {
    ResetResLoadInfo(out);
    out.path_info = GetRealPathInfo(path);
    out.request_type = RES_REQUEST_LOCAL;
    if (!FindExpectFilePack(out.path_info)) {
        out.result = RES_LOAD_FAILED;
        return ReadNowResult::kNoPack;
    }
    if (!ResLoadSteps::ExcuteSimpleResRequest(*impl_, out)) return ReadNowResult::kNotRead;
    if (out.len > kMaxReadBytes) {
        MemTool::FreeResLoadInfo(out);
        out.result = RES_LOAD_FAILED;
        return ReadNowResult::kTooLarge;
    }
    return ReadNowResult::kRead;
}
