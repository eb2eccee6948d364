/*
 * Passes a loader answer on to the object, and reports a Free() that comes without one as a
 * dropped request.
 */
#include "resource/obj/ResLoadCallback.h"

#include "resource/obj/ResObj.h"

ResLoadCallback::ResLoadCallback(ResObj* obj) : obj_(obj) {
    obj_->retain();
}

void ResLoadCallback::OperationCompleted(unsigned long long request_id, ResLoadInfo& info) {
    answered_ = true;
    obj_->_OnAsyncPrepareFinish(request_id, info);
}

void ResLoadCallback::Free() {
    ResObj* obj = obj_;
    const uint64_t id = request_id_;
    const bool answered = answered_;
    // The members are copied out first because they are gone after this; the reference goes last
    // to keep obj alive through the call.
    delete this;
    if (!answered) obj->_OnAsyncPrepareDropped(id);
    obj->release(false);
}
