#pragma once
// The work the service's threads do on one request: the local load of the
// loader thread, the download step of the download and fallback threads, and
// the download itself. Each works on its own copy of a ResLoadInfo and leaves
// data set only with result 0: every failure frees what was allocated.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "resource/ResLoadInfo.h"

class BaseFilePack;
class IHttpRequester;

// What the steps need from the service; every call is safe on any thread.
class ResStepHost {
public:
    // The pack that owns the path, or null.
    virtual BaseFilePack* FindExpectFilePack(const RealPathInfo& info) = 0;
    virtual std::string GameRootPath() = 0;
    // The remote URL root without a trailing "/".
    virtual std::string RemoteUrlPath() = 0;
    // Whether the fallback threads run (local copies are then checked against the list).
    virtual bool IsFallbackRunning() = 0;
    // Adds received bytes to the download counter.
    virtual void NotifyForDownSizeChange(int64_t bytes) = 0;

protected:
    ~ResStepHost() = default;
};

// How a download step ended.
enum class ResStepOutcome {
    kSuccess,  // result 0
    kFailed,   // may be retried
    kDone,     // ended with its result; never retried
};

namespace ResLoadSteps {

// Largest output of inflating a stored "xml"/"layout" file.
constexpr uint32_t kMaxInflatedBytes = 64u << 20;
// Time budget of one download attempt unless the request brings its own.
constexpr uint32_t kResourceTimeoutMs = 900000;

// Kind 0 on the loader thread: true with result 0 and the bytes; false with
// result 1 and no data.
bool ExcuteSimpleResRequest(ResStepHost& host, ResLoadInfo& info);

// The download step of kinds 1, 2 and 3 (and of kind-0 entries on the fallback
// path, decided as kind 2). Sets result; data only on kSuccess. Any data the
// entry still carries from an earlier attempt is freed first.
// What each kind reads from info:
// - 0 and 2: path_info (the pack's virtual path, md5 when has_md5 is set);
// - 1: request_info.url (or, when that is empty, path_info.path) holds the
//   URL, its directory is the base; request_info gives file_name (the request
//   path), the first pair_count pairs as the query, and timeout_ms;
// - 3: path_info.path holds the save path below the game root (refused with
//   result 8 when it has a ".." component or names an absolute place);
//   request_info.url, file_name, pairs and timeout_ms describe the download as
//   for kind 1. With an empty request_info.url the resource path is fetched
//   from the remote root instead.
ResStepOutcome ExcuteHttpResRequest(ResStepHost& host, IHttpRequester& requester, ResLoadInfo& info);

// One download with its MD5 check: true with result 0 and the bytes in a fresh
// MemTool buffer; false with result 5 (or 4 when the buffer is not there).
// Time-out codes are retried once at once. Every attempt waits at most
// kResourceTimeoutMs, except kinds 1 and 3 whose request_info.timeout_ms is
// taken when it is 0 or more.
bool SendHttpResRequest(ResStepHost& host, IHttpRequester& requester, ResLoadInfo& info);

// The request path below the remote root of a resource: the normalized path
// without its leading "/" (the HTTP client percent-encodes it).
std::string ResourceRequestPath(const RealPathInfo& info);
// The "v1" query value: the version, or the current Unix time when it is 0.
std::string ResourceVersionValue(int32_t version);

// Inflates data in place when the extension is exactly "xml" or "layout" (zlib
// or gzip wrapper); other files are left alone. False, with result 1, the
// buffer freed and one log line, when the stream is damaged or grows past
// kMaxInflatedBytes.
bool InflateIfNeeded(ResLoadInfo& info);

// Inflates a zlib or gzip stream into out (outLen bytes), growing it step by
// step up to kMaxInflatedBytes. Null on success, else why it failed.
const char* InflateBounded(const unsigned char* src, uint32_t len, std::unique_ptr<unsigned char[]>& out,
                           size_t& outLen);
// True when the bytes start like a zlib or gzip stream.
bool LooksCompressed(const unsigned char* data, size_t len);

// Frees data whatever the result (MemTool frees a buffer only under result 0)
// and clears data and len; result is kept.
void ReleaseData(ResLoadInfo& info);

// True when data holds a version list file: "WVF", a zero byte and a structure
// that adds up.
bool IsVersionListBytes(const unsigned char* data, uint32_t len);

}  // namespace ResLoadSteps
