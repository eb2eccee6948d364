#include "resource/obj/ManagedObjLoader.h"

#include "resource/obj/ResObjManager.h"

ManagedObjLoader::ManagedObjLoader(ResObjManager* manager, const std::string& name, ResObj::Listner* listener,
                                   uint16_t priority, bool texture_flag)
    : manager_(manager), name_(name) {
    request_id_ = manager_->AsyncLoad(name_, listener, &obj_, texture_flag, priority);
    if (obj_) obj_->retain();
}

ManagedObjLoader::~ManagedObjLoader() {
    if (!obj_) return;
    manager_->CancelAsyncLoad(name_, request_id_);
    // The object may have left the manager, so the name no longer finds it.
    obj_->RemoveLoadedListner(request_id_);
    obj_->release();
}
