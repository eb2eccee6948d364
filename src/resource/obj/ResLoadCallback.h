#pragma once
// The loader's listener for one object's background load. It holds a reference
// to the object until the loader frees it, so an answer never reaches a
// destroyed object, and forwards only the answer to the request it was made for.
#include <cstdint>

#include "resource/service/IResourceLoadListner.h"

class ResObj;

class ResLoadCallback final : public IResourceLoadListner {
public:
    // Retains obj until Free().
    explicit ResLoadCallback(ResObj* obj);
    // The id the loader gave the request (known only once it returned).
    void SetRequestId(uint64_t id) { request_id_ = id; }

    void OperationCompleted(unsigned long long request_id, ResLoadInfo& info) override;
    // Tells the object when its request was dropped unanswered, lets go of it,
    // and deletes the callback.
    void Free() override;

private:
    ~ResLoadCallback() = default;
    ResObj* obj_;
    uint64_t request_id_ = 0;
    bool answered_ = false;
};
