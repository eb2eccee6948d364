/*
 * Holds callbacks until the picture is in, then runs and frees each one; those still waiting at
 * destruction are freed without being run.
 */
#include "sprite/CCUIResUser.h"

CCUIResUser::~CCUIResUser() {
    std::vector<UIResLoadCallback*> pending;
    pending.swap(pending_);
    for (UIResLoadCallback* callback : pending) callback->Free();
}

void CCUIResUser::registerUserCallback(UIResLoadCallback* callback) {
    if (!callback) return;
    if (loaded_) {
        callback->onSourceLoaded();
        callback->Free();
        return;
    }
    pending_.push_back(callback);
}

void CCUIResUser::onUISourceLoaded() {
    loaded_ = true;
    // Callbacks registered meanwhile run at once (loaded is set).
    std::vector<UIResLoadCallback*> pending;
    // Emptying pending_ first means a callback that registers another cannot disturb this loop.
    pending.swap(pending_);
    for (UIResLoadCallback* callback : pending) {
        callback->onSourceLoaded();
        callback->Free();
    }
}
