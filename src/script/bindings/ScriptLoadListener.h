#pragma once
// A script caller of the resource service: it owns one script handler id and
// calls that handler once, on the GL thread, with the integer result of the
// load (label "LoadingFinish") and, for a resource load, the path the script
// asked for. The service frees it with Free(), which also releases the handler.
#include <optional>
#include <string>

#include "resource/service/IResourceLoadListner.h"

class ScriptLoadListener : public IResourceLoadListner {
public:
    // Takes over handler (a function id from the script registry); with a path
    // the handler gets (result, path), without one (result).
    explicit ScriptLoadListener(int handler, std::optional<std::string> path = std::nullopt);

    void OperationCompleted(unsigned long long request_id, ResLoadInfo& info) override;
    void Free() override;

protected:
    virtual ~ScriptLoadListener() = default;
    // The result the handler is given; subclasses act on the bytes first.
    virtual int FinishResult(ResLoadInfo& info) { return info.result; }

private:
    int handler_;
    std::optional<std::string> path_;
    bool called_ = false;
};

// A script download that lands in a file: on result 0 the bytes replace the
// file at savePath (an absolute path chosen by the caller), and a file that
// cannot be written turns the result into 8, before the handler hears of it.
class ScriptSaveFileListener final : public ScriptLoadListener {
public:
    ScriptSaveFileListener(int handler, std::string savePath);

protected:
    int FinishResult(ResLoadInfo& info) override;

private:
    std::string savePath_;
};
