#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "diag/Log.h"
#include "http/IHttpRequester.h"
#include "resource/MemTool.h"
#include "resource/PathTool.h"
#include "resource/service/ResLoadSteps.h"
#include "resource/service/ResLoadStepsDetail.h"
#include "util/Md5.h"

namespace ResLoadSteps {
namespace {

// What one download has told the download counter so far.
struct ReceiveCount {
    ResStepHost* host;
    int64_t reported = 0;
};

// Counts every received chunk towards the download speed; never pauses or stops.
int SimpleFileHttpReqCtrlFun(void* user, int64_t bytes, int64_t /*contentLength*/) {
    auto* count = static_cast<ReceiveCount*>(user);
    if (bytes > 0) {
        count->host->NotifyForDownSizeChange(bytes);
        count->reported += bytes;
    }
    return 0;
}

// The client reports receive steps only between rounds, so the last one (all
// of a small file) is added once the body is complete.
void ReportRest(ReceiveCount& count, int64_t contentLen) {
    if (contentLen > count.reported) count.host->NotifyForDownSizeChange(contentLen - count.reported);
    count.reported = contentLen;
}

// Traces the steps of the downloads that the update flow waits on.
void StepNotifyFun(void* /*user*/, const char* path, const char* step) {
    if (!path || !step) return;
    if (std::strstr(path, "wvf") || std::strstr(path, ".zip") || std::strstr(path, "mobile_config"))
        CCLog(4, "StepNotifyFun res_name [%s] step_name [%s]", path, step);
}

// The directory part of an absolute URL; the URL itself when it names no path.
std::string UrlDirectory(const std::string& url) {
    const size_t scheme = url.find("://");
    const size_t hostStart = scheme == std::string::npos ? 0 : scheme + 3;
    const size_t lastSlash = url.rfind('/');
    if (lastSlash == std::string::npos || lastSlash < hostStart) return url;
    return url.substr(0, lastSlash + 1);
}

// Where a download goes and what it asks for; the strings outlive the setting.
struct DownloadTarget {
    std::string base;
    std::string path;
    std::string version;  // the "v1" value of resource downloads
    bool resource = true;
};

bool UsesCallerUrl(const ResLoadInfo& info) {
    if (info.request_type == RES_REQUEST_HTTP) return true;
    return info.request_type == RES_REQUEST_HTTP_SAVE && info.request_info.url[0] != 0;
}

DownloadTarget MakeTarget(ResStepHost& host, const ResLoadInfo& info) {
    DownloadTarget target;
    if (UsesCallerUrl(info)) {
        // The caller's own copy of the URL; path_info holds the same text for kind 1.
        const char* url = info.request_info.url[0] != 0 ? info.request_info.url : info.path_info.path;
        target.base = UrlDirectory(std::string(url, strnlen(url, sizeof info.request_info.url)));
        const char* name = info.request_info.file_name;
        target.path.assign(name, strnlen(name, sizeof info.request_info.file_name));
        target.resource = false;
        return target;
    }
    target.base = host.RemoteUrlPath();
    target.path = ResourceRequestPath(info.path_info);
    target.version = ResourceVersionValue(info.path_info.version);
    return target;
}

using PairTexts = std::string[HttpRequestInfo::kMaxPairs];

// Copies the caller's pairs into the setting; fixed fields are cut at their size.
void SetCallerPairs(const HttpRequestInfo& request, RequestSetting& setting, PairTexts& keys, PairTexts& values) {
    const int count = request.pair_count < HttpRequestInfo::kMaxPairs ? request.pair_count : HttpRequestInfo::kMaxPairs;
    for (int i = 0; i < count; ++i) {
        keys[i].assign(request.keys[i], strnlen(request.keys[i], sizeof request.keys[i]));
        values[i].assign(request.values[i], strnlen(request.values[i], sizeof request.values[i]));
        setting.query_pairs[i] = {keys[i].c_str(), values[i].c_str()};
    }
}

uint32_t TimeoutFor(const ResLoadInfo& info) {
    const bool ownsTimeout = info.request_type == RES_REQUEST_HTTP || info.request_type == RES_REQUEST_HTTP_SAVE;
    if (ownsTimeout && info.request_info.timeout_ms >= 0) return uint32_t(info.request_info.timeout_ms);
    return kResourceTimeoutMs;
}

bool IsTimeoutCode(int code) { return code >= kHttpBodyTimeout && code <= kHttpConnectTimeout; }

bool Md5Matches(const RealPathInfo& info, const char* content, int64_t len) {
    std::string expected(info.md5, sizeof info.md5);
    for (char& c : expected) c = char(std::tolower(static_cast<unsigned char>(c)));
    return Md5HexLower(std::string_view(content ? content : "", size_t(len))) == expected;
}

}  // namespace

std::string ResourceRequestPath(const RealPathInfo& info) {
    const char* path = info.path;
    return path[0] == '/' ? std::string(path + 1) : std::string(path);
}

std::string ResourceVersionValue(int32_t version) {
    char text[16];
    if (version != 0)
        std::snprintf(text, sizeof text, "%d", version);
    else
        std::snprintf(text, sizeof text, "%u", unsigned(std::time(nullptr)));
    return text;
}

bool SendHttpResRequest(ResStepHost& host, IHttpRequester& requester, ResLoadInfo& info) {
    FailWith(info, RES_LOAD_DOWNLOAD_FAILED);
    const DownloadTarget target = MakeTarget(host, info);
    RequestSetting setting;
    setting.method = 0;
    setting.path = target.path.c_str();
    setting.timeout = TimeoutFor(info);
    ReceiveCount received{&host};
    setting.recv_ctrl = SimpleFileHttpReqCtrlFun;
    setting.recv_ctrl_user = &received;
    setting.step_notify = StepNotifyFun;
    PairTexts keys, values;
    if (target.resource)
        setting.query_pairs[0] = {"v1", target.version.c_str()};
    else
        SetCallerPairs(info.request_info, setting, keys, values);

    requester.Reset(target.base.c_str());
    int code = requester.Request(setting);
    if (IsTimeoutCode(code)) {
        requester.Reset(target.base.c_str());
        received.reported = 0;
        code = requester.Request(setting);
    }
    if (code != kHttpOk) {
        CCLog(4, "SendHttpResRequest [%s] code[%d]", info.path_info.path, code);
        return false;
    }
    const char* content = requester.GetContent();
    const int64_t len = requester.GetContentLen();
    if (len < 0 || (len > 0 && !content)) return false;
    ReportRest(received, len);
    if (info.path_info.has_md5 && !Md5Matches(info.path_info, content, len)) {
        CCLog(4, "SendHttpResRequest [%s] md5 mismatch", info.path_info.path);
        return false;
    }
    if (!MemTool::MallocResLoadInfo(info, len)) {
        info.result = RES_LOAD_OUT_OF_MEMORY;
        return false;
    }
    if (len > 0) std::memcpy(info.data, content, size_t(len));
    info.result = RES_LOAD_SUCCESS;
    return true;
}

}  // namespace ResLoadSteps
