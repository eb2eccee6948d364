#include "resource/MemTool.h"
#include "resource/service/ResLoadSteps.h"
#include "resource/service/ResLoadStepsDetail.h"
#include "resource/pack/RemoteVersionReader.h"

namespace ResLoadSteps {

void ReleaseData(ResLoadInfo& info) {
    const int32_t result = info.result;
    // MemTool releases only successful buffers; a failed one must go the same way.
    info.result = RES_LOAD_SUCCESS;
    MemTool::FreeResLoadInfo(info);
    info.result = result;
}

void FailWith(ResLoadInfo& info, int32_t result) {
    ReleaseData(info);
    info.result = result;
}

bool IsVersionListBytes(const unsigned char* data, uint32_t len) {
    RemoteVersionReader reader;
    return reader.Parse(data, len, "downloaded version list");
}

}  // namespace ResLoadSteps
