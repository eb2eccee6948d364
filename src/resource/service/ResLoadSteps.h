#pragma once
// The work the service's threads do on one request: the local load of the
// loader thread, the download step of the download and fallback threads, and
// the download itself. Each works on its own copy of a ResLoadInfo and leaves
// data set only with result 0: every failure frees what was allocated.
#include <cstdint>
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

// Kind 0 on the loader thread: true with result 0 and the bytes; false with
// result 1 and no data.
bool ExcuteSimpleResRequest(ResStepHost& host, ResLoadInfo& info);

// The download step of kinds 1, 2 and 3 (and of kind-0 entries on the fallback
// path, decided as kind 2). Sets result; data only on kSuccess.
ResStepOutcome ExcuteHttpResRequest(ResStepHost& host, IHttpRequester& requester, ResLoadInfo& info);

// One download with its MD5 check: true with result 0 and the bytes in a fresh
// MemTool buffer; false with result 5 (or 4 when the buffer is not there).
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

// True when data holds a version list file: "WVF", a zero byte and a structure
// that adds up.
bool IsVersionListBytes(const unsigned char* data, uint32_t len);

}  // namespace ResLoadSteps
