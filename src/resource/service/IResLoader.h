#pragma once
// The part of the resource service that resource objects use, so their tests
// can stand a loader of their own in its place.
#include <cstdint>
#include <string>

#include "resource/ResLoadInfo.h"

class IResourceLoadListner;

class IResLoader {
public:
    virtual ~IResLoader() = default;
    // Loads path for listener (see ResService::RequestAsyncLoad); the request id.
    virtual uint64_t RequestAsyncLoad(const char* path, IResourceLoadListner* listener, unsigned short priority,
                                      ResRequestType type, ResHttpRetryType retry, std::string md5) = 0;
    // The caller of id gets no OperationCompleted, only its Free().
    virtual void AbortAsyncLoad(uint64_t id) = 0;
};
