#include "update/LoadingListeners.h"

#include "update/LoadingManager.h"

void LoadingListner::OperationCompleted(unsigned long long request_id, ResLoadInfo& info) {
    delivered_ = true;
    CCLoadingManager* manager = CCLoadingManager::Existing();
    if (!manager || !manager->IsCurrentRun(run_)) return;
    manager->ForgetRequest(request_id);
    Deliver(*manager, info);
}

void LoadingListner::Free() {
    if (!delivered_) {
        delivered_ = true;
        CCLoadingManager* manager = CCLoadingManager::Existing();
        if (manager && manager->IsCurrentRun(run_)) {
            ResLoadInfo dropped;
            ResetResLoadInfo(dropped);
            dropped.result = RES_LOAD_FAILED;
            Deliver(*manager, dropped);
        }
    }
    delete this;
}

void GetConfigHttpListner::Deliver(CCLoadingManager& manager, ResLoadInfo& info) {
    manager.OnConfigFinish(info);
}

void VersionFileListner::Deliver(CCLoadingManager& manager, ResLoadInfo& info) {
    manager.OnAsyncLoadVersionFinsh(info);
}

void LoadWFRListner::Deliver(CCLoadingManager& manager, ResLoadInfo& info) {
    manager.onResWVFLoadFinish(index_, info);
}

void GetFileNameHttpListner::Deliver(CCLoadingManager& manager, ResLoadInfo& info) {
    manager.OnDiffNameFinish(info);
}

void DifferenceFileListner::Deliver(CCLoadingManager& manager, ResLoadInfo& info) {
    manager.OnDiffFinish(info);
}

void LoaderResListner::Deliver(CCLoadingManager& manager, ResLoadInfo& info) {
    manager.OnDiffFileFinish(priority_, info);
}
