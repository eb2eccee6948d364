// Request creation and cancelling (main thread).
#include <cctype>
#include <cstring>
#include <string>

#include "diag/Log.h"
#include "resource/PathTool.h"
#include "resource/service/ResService.h"
#include "resource/service/ResServiceImpl.h"

namespace {

// "" stays ""; 32 hex digits come back in lower case; anything else is refused.
bool NormalizeMd5(const std::string& md5, std::string& out) {
    // A true result with an empty out means that no digest was given. After a false result out may
    // hold part of the digits, so callers must discard it.
    out.clear();
    if (md5.empty()) return true;
    if (md5.size() != 32) return false;
    for (char c : md5) {
        // The cast matters: passing a negative char to isxdigit() or tolower() is undefined
        // behaviour.
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
        out.push_back(char(std::tolower(static_cast<unsigned char>(c))));
    }
    return true;
}

int32_t ClampRetry(int32_t retry) {
    return retry < 0 ? 0 : retry;
}

// The record that travels through the queues; request_info stays zero but for
// plain HTTP requests.
ResLoadRecord MakeLoad(const ResRequest& request) {
    auto load = std::make_unique<ResLoadInfo>();
    ResetResLoadInfo(*load);
    load->path_info = request.path_info;
    load->priority = request.priority;
    load->request_type = request.request_type;
    load->retry_limit = request.retry_limit;
    // Saved downloads (kind 3) use the same derived type, so their description is copied as well.
    // The worker threads get this copy and never touch the main thread's request.
    if (auto* http = dynamic_cast<const ResRequestOnlyHttp*>(&request)) load->request_info = http->request_info;
    return load;
}

}  // namespace

uint64_t ResService::Impl::NextId() {
    // The counter is 32 bits wide and its value is sign-extended into the id;
    // 0 stays the id of a refused request.
    if (++id_counter == 0) ++id_counter;
    // Counter 0x7FFFFFFF gives the same id, and 0x80000000 gives 0xFFFFFFFF80000000. The queue key
    // keeps the low 56 bits, so later ids still sort after earlier ones across this step.
    return uint64_t(int64_t(int32_t(id_counter)));
}

ResCallbackInfo* ResService::Impl::AddCaller(IResourceLoadListner* listener, int32_t type, uint16_t priority,
                                             int32_t retry, const std::string& md5) {
    auto* caller = new ResCallbackInfo;
    caller->listener = listener;
    caller->request_id = NextId();
    caller->request_type = type;
    caller->priority = priority;
    caller->retry_limit = retry;
    caller->md5 = md5;
    // Lets AbortAsyncLoad() find the caller. The request that takes the caller owns it; delivery
    // or the final cleanup removes this entry together with the object.
    ids[caller->request_id] = caller;
    return caller;
}

void ResService::Impl::Submit(ResRequest* request) {
    // An entry under the same hash would be overwritten and lost, so the hash must be free:
    // RequestAsyncLoad() looks first, and Deliver() erases the finished request before it
    // resubmits.
    requests[request->path_info.hash] = request;
    const uint64_t first_id = request->callbacks.front()->request_id;
    // The callbacks must not be empty, since the first one's id forms the key. Priority 10 with id
    // 7 gives a top byte of 245 and the key 0xF500000000000007.
    incoming.Push(CombineLoadPriority(request->priority, first_id), MakeLoad(*request));
    if (request->request_type != RES_REQUEST_LOCAL) EnsureHttpThread();
}

void ResService::Impl::Resubmit(const RealPathInfo& path, std::vector<ResCallbackInfo*> callers) {
    // The first caller's digest, priority and retry limit apply to the whole new request; the
    // others only wait for its result.
    ResCallbackInfo& first = *callers.front();
    auto* request = new ResRequest;
    request->request_type = RES_REQUEST_PACK_OR_HTTP;
    request->path_info = path;
    // The path record comes from the finished local request, so its version and digest mark are
    // cleared before the first caller's own digest is set.
    request->path_info.version = 0;
    request->path_info.has_md5 = false;
    if (!first.md5.empty()) SetRealPathMd5(request->path_info, first.md5);
    request->priority = first.priority;
    request->retry_limit = first.retry_limit;
    for (ResCallbackInfo* caller : callers)
        caller->request_type = RES_REQUEST_PACK_OR_HTTP;
    request->callbacks = std::move(callers);
    Submit(request);
}

uint64_t ResService::RequestAsyncLoad(const char* path, IResourceLoadListner* listener, unsigned short priority,
                                      ResRequestType type, ResHttpRetryType retry, std::string md5) {
    if (!listener) {
        CCLog(1, "ResService::RequestAsyncLoad without a listener [%s]", path ? path : "");
        return 0;
    }
    RealPathInfo info;
    std::string digest;
    const bool kind_ok = type == RES_REQUEST_LOCAL || type == RES_REQUEST_PACK_OR_HTTP;
    if (!path || !kind_ok || !MakeRealPathInfo(path, info) || !NormalizeMd5(md5, digest)) {
        // The caller still owns nothing: its listener is freed in the next update.
        CCLog(1, "ResService::RequestAsyncLoad refused type[%d] path[%s]", int(type), path ? path : "");
        impl_->refused.push_back(listener);
        return 0;
    }
    if (!digest.empty()) SetRealPathMd5(info, digest);

    ResCallbackInfo* caller = impl_->AddCaller(listener, type, priority, ClampRetry(retry), digest);
    auto pending = impl_->requests.find(info.hash);
    if (pending != impl_->requests.end()) {
        // The queued load keeps its kind, priority and retry limit, so joining with a higher
        // priority does not speed it up. A kind 2 caller that joins a local read is sent again by
        // Deliver() if the local copy is not current.
        pending->second->callbacks.push_back(caller);
        return caller->request_id;
    }
    auto* request = new ResRequest;
    request->request_type = type;
    request->path_info = info;
    request->priority = priority;
    request->retry_limit = ClampRetry(retry);
    request->callbacks.push_back(caller);
    impl_->Submit(request);
    return caller->request_id;
}

uint64_t ResService::AsyncHttpRequest(const HttpRequestInfo& info, IResourceLoadListner* listener, bool save,
                                      const char* save_path, bool, ResHttpRetryType retry, std::string md5) {
    if (!listener) {
        CCLog(1, "ResService::AsyncHttpRequest without a listener [%.255s]", info.url);
        return 0;
    }
    // A length equal to the array size means the URL has no terminator, and the request is then
    // refused below.
    const size_t url_len = strnlen(info.url, sizeof info.url);
    std::string digest;
    const bool save_ok = !save || (save_path && std::strlen(save_path) < sizeof ResRequestOnlyHttp::save_path);
    // A saved download without a URL fetches its path from the resource server.
    const bool url_ok = url_len < sizeof info.url && (url_len > 0 || save);
    if (!url_ok || !save_ok || !NormalizeMd5(md5, digest)) {
        CCLog(1, "ResService::AsyncHttpRequest refused url[%.255s]", info.url);
        impl_->refused.push_back(listener);
        return 0;
    }
    std::string url(info.url, url_len);
    for (char& c : url)
        if (c == '\\') c = '/';

    auto* request = new ResRequestOnlyHttp;
    request->request_type = save ? RES_REQUEST_HTTP_SAVE : RES_REQUEST_HTTP;
    // A plain request carries its URL in the path; a saved download carries the
    // file it is saved to, its URL staying in the request description.
    if (save)
        std::strcpy(request->path_info.path, save_path);
    else
        std::memcpy(request->path_info.path, url.data(), url.size());
    // Plain requests never join each other: the key takes a running counter.
    request->path_info.hash = PathTool::GetPathHashInfo(url + std::to_string(impl_->http_counter++));
    if (!digest.empty()) SetRealPathMd5(request->path_info, digest);
    // The queue key uses only the low byte of the priority: 255 is served first, and 256 ranks
    // like 0.
    request->priority = uint16_t(info.priority);
    request->retry_limit = ClampRetry(retry);
    // The description is copied whole and then corrected. The rewritten URL has the same length as
    // the original, so the copied terminator stays in place.
    request->request_info = info;
    std::memcpy(request->request_info.url, url.data(), url.size());
    request->request_info.retry_limit = request->retry_limit;
    request->request_info.retry_count = 0;
    if (save) std::strcpy(request->save_path, save_path);
    request->callbacks.push_back(
        impl_->AddCaller(listener, request->request_type, request->priority, request->retry_limit, digest));

    impl_->Submit(request);
    // The request can still be read after Submit(): workers hold only their own record, and the
    // request is deleted on the main thread at delivery or cleanup.
    return request->callbacks.front()->request_id;
}

void ResService::AbortAsyncLoad(uint64_t id) {
    // Aborting only sets a flag; the load itself goes on and other callers of the same path are
    // still served. Deliver() skips OperationCompleted for this caller but still frees its
    // listener. Ids that are 0, unknown or already delivered are ignored.
    auto it = impl_->ids.find(id);
    if (it != impl_->ids.end()) it->second->aborted = true;
}
