#pragma once
// One resource request and its outcome; copied by value into the service's queues
// and handed to listeners by reference.
#include <cstdint>

#include "resource/HttpRequestInfo.h"
#include "resource/RealPathInfo.h"

// Outcome codes of ResLoadInfo::result.
enum ResLoadResult : int32_t {
    RES_LOAD_SUCCESS = 0,          // data/len valid (length 0 allowed)
    RES_LOAD_FAILED = 1,           // no pack serves it, unreadable, outdated, or a bad version list
    RES_LOAD_NOT_FOUND = 2,        // not found locally, or not listed remotely
    RES_LOAD_OUT_OF_MEMORY = 4,    // the download buffer could not be allocated
    RES_LOAD_DOWNLOAD_FAILED = 5,  // the download failed or its MD5 did not match
    RES_LOAD_STORE_FAILED = 8,     // an HTTP request failed, or its bytes could not be stored
};

enum ResRequestType : int32_t {
    RES_REQUEST_LOCAL = 0,         // local load
    RES_REQUEST_HTTP = 1,          // plain HTTP request
    RES_REQUEST_PACK_OR_HTTP = 2,  // pack resource with server fallback
    RES_REQUEST_HTTP_SAVE = 3,     // HTTP download saved as a file under the game root
};

// How many times a failed download is retried.
enum ResHttpRetryType : int32_t {
    RES_HTTP_RETRY_NONE = 0,
    RES_HTTP_RETRY_3 = 3,
    RES_HTTP_RETRY_6 = 6,
};

struct ResLoadInfo {
    int32_t result;
    RealPathInfo path_info;  // for plain HTTP requests path holds the URL
    unsigned char* data;     // from MemTool, with a 0 byte after the last one
    uint32_t len;
    uint16_t priority;             // only the low 8 bits count; larger is served first
    int32_t request_type;          // a ResRequestType
    HttpRequestInfo request_info;  // kinds 1 and 3 only; zero otherwise
    int32_t retry_limit;           // a ResHttpRetryType
    int32_t retry_count;
};

// Zeroes every field (result 0, no data).
void ResetResLoadInfo(ResLoadInfo& info);
