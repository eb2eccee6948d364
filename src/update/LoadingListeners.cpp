/*
 * Passes a result to the manager only while the listener's run is current.
 */
#include "update/LoadingListeners.h"

void LoadingListner::OperationCompleted(unsigned long long request_id, ResLoadInfo& info) {
    delivered_ = true;
    CCLoadingManager* manager = CCLoadingManager::Existing();
    if (!manager || !manager->IsCurrentRun(run_)) return;
    // Forgotten before delivery, so a run that ends inside Deliver does not abort this finished
    // request.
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
