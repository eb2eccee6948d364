#pragma once
// The main thread's records of pending requests: one ResRequest per distinct
// path (or per plain HTTP request) with every caller waiting for it.
#include <cstdint>
#include <string>
#include <vector>

#include "resource/HttpRequestInfo.h"
#include "resource/RealPathInfo.h"
#include "resource/ResLoadInfo.h"

class IResourceLoadListner;

// One caller. What it asked for is kept so that a caller joined to a request of
// another kind can be sent again on its own (keeping its id).
struct ResCallbackInfo {
    IResourceLoadListner* listener = nullptr;
    uint64_t request_id = 0;
    bool aborted = false;
    int32_t request_type = RES_REQUEST_LOCAL;
    uint16_t priority = 0;
    int32_t retry_limit = 0;
    std::string md5;  // "" or 32 lower-case hex digits
};

struct ResRequest {
    virtual ~ResRequest() = default;

    int32_t request_type = RES_REQUEST_LOCAL;
    RealPathInfo path_info{};
    uint16_t priority = 0;
    int32_t retry_limit = 0;
    std::vector<ResCallbackInfo*> callbacks;  // in registration order
};

// A plain HTTP request (kind 1) or a download saved as a file (kind 3).
struct ResRequestOnlyHttp : ResRequest {
    HttpRequestInfo request_info{};
    char save_path[256] = {};
};

// The queue key: the id with its top byte replaced by 255 - (priority & 0xFF),
// so ascending keys serve higher priorities first and equal ones in id order.
constexpr uint64_t CombineLoadPriority(uint16_t priority, uint64_t id) {
    return (uint64_t(255 - (priority & 0xFF)) << 56) | (id & 0x00FFFFFFFFFFFFFFull);
}

constexpr int GetLoadPriority(uint64_t key) { return 255 - int(key >> 56); }
