#pragma once
// The plain item loader over any manager: a whole-object AsyncLoad, one
// reference held while alive, and CancelAsyncLoad plus release on destruction.
#include <cstdint>
#include <string>

#include "resource/obj/IBatchItemLoader.h"

class ResObjManager;

class ManagedObjLoader : public IBatchItemLoader {
public:
    ManagedObjLoader(ResObjManager* manager, const std::string& name, ResObj::Listner* listener,
                     uint16_t priority, bool texture_flag = false);
    ~ManagedObjLoader() override;
    ResObj* GetObject() const override { return obj_; }
    uint64_t GetRequestId() const { return request_id_; }

private:
    ResObjManager* manager_;
    std::string name_;
    ResObj* obj_ = nullptr;
    uint64_t request_id_ = 0;
};
