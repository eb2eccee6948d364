// Delivery of completions on the main thread, within a real-time budget per frame.
#include <chrono>

#include "diag/Log.h"
#include "resource/MemTool.h"
#include "resource/service/ResService.h"
#include "resource/service/ResServiceImpl.h"

void ResService::update(float dt) {
    Impl& s = *impl_;
    if (s.delivering) return;  // a listener drove the frame from inside its callback
    s.FreeRefusedListeners();
    s.ServeStrandedEntries();

    // New completions wait until the batch taken earlier is fully delivered.
    if (s.batch_next >= s.batch.size()) {
        s.batch_next = 0;
        s.completed.SwapInto(s.batch);
    }
    // Real time, not the engine clock: the budget is about the frame's length.
    const auto began = std::chrono::steady_clock::now();
    s.delivering = true;
    bool first = true;
    while (s.batch_next < s.batch.size()) {
        const auto spent =
            std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - began);
        if (!first && spent.count() >= Impl::kDeliveryBudgetMicros) break;
        first = false;
        ResLoadRecord next = std::move(s.batch[s.batch_next++]);
        s.Deliver(*next);
    }
    s.delivering = false;
    s.UpdateSpeed();
}

void ResService::Impl::Deliver(ResLoadInfo& info) {
    CCLog(5, "[RES_TM]update_begin %s", info.path_info.path);
    auto found = requests.find(info.path_info.hash);
    if (found == requests.end()) {
        MemTool::FreeResLoadInfo(info);
        return;
    }
    // Out of the map before any caller runs: a request for the same path made
    // from a callback starts afresh instead of joining this finished one.
    ResRequest* request = found->second;
    requests.erase(found);

    if (request->request_type == RES_REQUEST_LOCAL) {
        // Callers that asked for the server's version must not get a local
        // read of a copy that is missing or outdated: they go again on their own.
        std::vector<ResCallbackInfo*> resend;
        std::vector<ResCallbackInfo*> stay;
        for (ResCallbackInfo* caller : request->callbacks)
            (caller->request_type == RES_REQUEST_PACK_OR_HTTP && !caller->aborted ? resend : stay).push_back(caller);
        if (!resend.empty() && !LocalCopyIsCurrent(info)) {
            request->callbacks = std::move(stay);
            Resubmit(request->path_info, std::move(resend));
        }
    }

    for (ResCallbackInfo* caller : request->callbacks) {
        if (!caller->aborted) {
            in_callback = true;
            caller->listener->OperationCompleted(caller->request_id, info);
            in_callback = false;
        }
        caller->listener->Free();
        ids.erase(caller->request_id);
        delete caller;
    }
    delete request;
    MemTool::FreeResLoadInfo(info);
}

bool ResService::Impl::LocalCopyIsCurrent(const ResLoadInfo& info) {
    if (info.result != RES_LOAD_SUCCESS) return false;
    BaseFilePack* pack = FindExpectFilePack(info.path_info);
    if (!pack) return false;
    bool has_local = false;
    bool has_remote = false;
    bool try_remote = false;
    int local = 0;
    int remote = 0;
    std::string md5;
    pack->QueryVersionInfo(info.path_info, has_local, local, md5, has_remote, remote, try_remote);
    return has_local && has_remote && local == remote;
}

void ResService::Impl::FreeRefusedListeners() {
    std::vector<IResourceLoadListner*> listeners;
    listeners.swap(refused);
    for (IResourceLoadListner* listener : listeners)
        listener->Free();
}

void ResService::Impl::FreeEverythingPending() {
    // The records go first: a request that a Free() below makes keeps its queue
    // entry and stays pending (served after the next Start()).
    // Delivered entries are gone from the batch; the one being delivered (a
    // Stop() from inside a callback) is update()'s to finish.
    for (size_t i = batch_next; i < batch.size(); ++i)
        MemTool::FreeResLoadInfo(*batch[i]);
    if (delivering) {
        batch_next = batch.size();
    } else {
        batch.clear();
        batch_next = 0;
    }
    std::vector<ResLoadRecord> left;
    completed.SwapInto(left);
    for (ResQueue* queue : {&incoming, &download, &fallback, &retry})
        for (ResLoadRecord& info : queue->TakeAll())
            left.push_back(std::move(info));
    for (ResLoadRecord& info : left)
        MemTool::FreeResLoadInfo(*info);

    // Out of the map before any listener runs: Free() may make new requests.
    std::map<PathHashInfo, ResRequest*> pending;
    pending.swap(requests);
    for (auto& [hash, request] : pending) {
        for (ResCallbackInfo* caller : request->callbacks) {
            ids.erase(caller->request_id);
            caller->listener->Free();
            delete caller;
        }
        delete request;
    }
    FreeRefusedListeners();
}
