#pragma once
// The version check and the loading screen as the application drives them.
#include <string>

namespace eng {
class Layer;
}

// How the update flow reports its end. The flow owns the listener once it has
// it and calls Free() exactly once: after batchLoadFinish, or instead of it
// when the request is dropped.
class ILoadFinishListner {
public:
    virtual ~ILoadFinishListner() = default;
    virtual void batchLoadFinish(bool ok) = 0;
    virtual void Free() = 0;
};

class ILoadingFlow {
public:
    // Created on first use; lives until Release().
    static ILoadingFlow* Shared();
    // Destroys the shared flow (engine teardown); pending listeners are freed.
    static void Release();

    virtual ~ILoadingFlow() = default;
    // 1 or 3; what the modes mean belongs to the update flow.
    virtual void SetWorkMode(int mode) = 0;
    virtual void Start() = 0;
    virtual void Stop() = 0;
    // The first version check of a launch, with first-run file release.
    virtual void BeginWithFileRelease(ILoadFinishListner* listener, const char* versionListPath) = 0;
    // Asks for the version list again (reconnect, retry after a failure).
    virtual void SendGetConfigFileRequest(ILoadFinishListner* listener, const char* versionListPath) = 0;
    // The configuration address.
    virtual void SetConfigCGI(const char* url) = 0;
    virtual bool IsLoadingFinish() const = 0;
    // Why the last run failed, for the shell's fatal-error report: the state and
    // the result code of the request that failed.
    virtual std::string FailureText() const { return "the version update failed"; }
    // The loading screen layer with its particle effect, ready to be added to a scene.
    virtual eng::Layer* GetLoadingLayer() = 0;
};
