#pragma once
// The caller's side of one resource request. The service owns a listener once
// it is handed over: on the main thread it calls OperationCompleted at most once
// (never for an aborted caller), then Free() exactly once, where the listener
// deletes itself. The data buffer of the info is released when the call returns;
// a listener copies what it keeps.
#include "resource/ResLoadInfo.h"

class IResourceLoadListner {
public:
    // Never called by the service; kept for implementations that parse in place.
    virtual void ParserResource(ResLoadInfo& info) {}
    virtual void OperationCompleted(unsigned long long request_id, ResLoadInfo& info) = 0;
    virtual void Free() = 0;

protected:
    // Listeners delete themselves in Free(), never through this interface.
    ~IResourceLoadListner() = default;
};
