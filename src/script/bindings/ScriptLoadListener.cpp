/*
 * Carries the end of one resource load to one script function. OperationCompleted first lets
 * FinishResult settle the result, which for a download means writing the file, and then calls the
 * handler with it. The file is written even when the script state is gone, because the host is
 * looked up only afterwards. Free gives the handler id back and destroys the object.
 */
#include "script/bindings/ScriptLoadListener.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "resource/PathTool.h"
#include "script/ScriptHost.h"
#include "script/ScriptLog.h"

namespace {

// The host while its state is open; a closed or destroyed host hears nothing.
ScriptHost* LiveHost() {
    ScriptHost* host = ScriptHost::Existing();
    return host && !host->IsClosed() ? host : nullptr;
}

}  // namespace

ScriptLoadListener::ScriptLoadListener(int handler, std::optional<std::string> path)
    : handler_(handler), path_(std::move(path)) {}

void ScriptLoadListener::OperationCompleted(unsigned long long, ResLoadInfo& info) {
    if (called_) return;
    // Set before the handler runs, so a second completion arriving from inside it is dropped by
    // the test above.
    called_ = true;
    const int result = FinishResult(info);
    ScriptHost* host = LiveHost();
    if (!host) return;
    // A height of our own rather than the host's saved one: a handler may start
    // other calls that save theirs.
    lua_State* L = host->GetState();
    const int top = lua_gettop(L);
    if (host->pushFunction(handler_)) {
        if (path_)
            host->CallFunctionInStackTop("LoadingFinish", "is#", result, path_->data(),
                                         static_cast<int>(path_->size()));
        else
            host->CallFunctionInStackTop("LoadingFinish", "i", result);
    }
    // Drops whatever the push or the call left, also when pushFunction returned false.
    lua_settop(L, top);
}

void ScriptLoadListener::Free() {
    if (ScriptHost* host = LiveHost()) host->removeScriptHandler(handler_);
    delete this;
}

ScriptSaveFileListener::ScriptSaveFileListener(int handler, std::string savePath)
    : ScriptLoadListener(handler), savePath_(std::move(savePath)) {}

int ScriptSaveFileListener::FinishResult(ResLoadInfo& info) {
    if (info.result != RES_LOAD_SUCCESS) return info.result;
    errno = 0;
    if (PathTool::SaveDataToFile(savePath_, info.data, info.len)) return RES_LOAD_SUCCESS;
    // Copied at once, since the formatting and logging below may change errno.
    const int error = errno;
    char line[512];
    std::snprintf(line, sizeof line, "fwrite [%s] errno[%d] strerror[%s] ", savePath_.c_str(), error,
                  std::strerror(error));
    ScriptLogLine(3, line);
    return RES_LOAD_STORE_FAILED;
}
