#pragma once
// The completion listeners of the update flow. Each belongs to one run of the
// flow: a completion that arrives after Stop or a restart belongs to an older
// run and is dropped, so a new run never counts it. A request the service drops
// without completing it (Free only) is reported to its run as a failure, so the
// run does not wait for it forever.
#include <cstdint>

#include "resource/service/IResourceLoadListner.h"
#include "update/LoadingManager.h"

class LoadingListner : public IResourceLoadListner {
public:
    explicit LoadingListner(uint32_t run) : run_(run) {}
    void OperationCompleted(unsigned long long request_id, ResLoadInfo& info) final;
    void Free() final;

protected:
    virtual ~LoadingListner() = default;
    // Hands the result to the manager of the listener's run.
    virtual void Deliver(CCLoadingManager& manager, ResLoadInfo& info) = 0;

private:
    uint32_t run_;
    bool delivered_ = false;
};

// A listener whose result goes to one completion method of the manager.
template <void (CCLoadingManager::*Finish)(ResLoadInfo&)>
class FinishListner final : public LoadingListner {
public:
    using LoadingListner::LoadingListner;

private:
    void Deliver(CCLoadingManager& manager, ResLoadInfo& info) override { (manager.*Finish)(info); }
};

// The same for requests the manager tells apart by a number it gave them.
template <void (CCLoadingManager::*Finish)(int, ResLoadInfo&)>
class NumberedFinishListner final : public LoadingListner {
public:
    NumberedFinishListner(uint32_t run, int number) : LoadingListner(run), number_(number) {}

private:
    void Deliver(CCLoadingManager& manager, ResLoadInfo& info) override { (manager.*Finish)(number_, info); }
    int number_;
};

// The remote configuration reply.
using GetConfigHttpListner = FinishListner<&CCLoadingManager::OnConfigFinish>;
// The remote version list.
using VersionFileListner = FinishListner<&CCLoadingManager::OnAsyncLoadVersionFinsh>;
// One per-pack version list, by its index.
using LoadWFRListner = NumberedFinishListner<&CCLoadingManager::onResWVFLoadFinish>;
// The difference-list name.
using GetFileNameHttpListner = FinishListner<&CCLoadingManager::OnDiffNameFinish>;
// The difference list.
using DifferenceFileListner = FinishListner<&CCLoadingManager::OnDiffFinish>;
// One listed file, by its priority.
using LoaderResListner = NumberedFinishListner<&CCLoadingManager::OnDiffFileFinish>;
