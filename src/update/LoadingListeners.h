#pragma once
// The completion listeners of the update flow. Each belongs to one run of the
// flow: a completion that arrives after Stop or a restart belongs to an older
// run and is dropped, so a new run never counts it. A request the service drops
// without completing it (Free only) is reported to its run as a failure, so the
// run does not wait for it forever.
#include <cstdint>

#include "resource/service/IResourceLoadListner.h"

class CCLoadingManager;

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

// The remote configuration reply.
class GetConfigHttpListner final : public LoadingListner {
public:
    using LoadingListner::LoadingListner;

private:
    void Deliver(CCLoadingManager& manager, ResLoadInfo& info) override;
};

// The remote version list.
class VersionFileListner final : public LoadingListner {
public:
    using LoadingListner::LoadingListner;

private:
    void Deliver(CCLoadingManager& manager, ResLoadInfo& info) override;
};

// One per-pack version list.
class LoadWFRListner final : public LoadingListner {
public:
    LoadWFRListner(uint32_t run, int index) : LoadingListner(run), index_(index) {}

private:
    void Deliver(CCLoadingManager& manager, ResLoadInfo& info) override;
    int index_;
};

// The difference-list name.
class GetFileNameHttpListner final : public LoadingListner {
public:
    using LoadingListner::LoadingListner;

private:
    void Deliver(CCLoadingManager& manager, ResLoadInfo& info) override;
};

// The difference list.
class DifferenceFileListner final : public LoadingListner {
public:
    using LoadingListner::LoadingListner;

private:
    void Deliver(CCLoadingManager& manager, ResLoadInfo& info) override;
};

// One listed file.
class LoaderResListner final : public LoadingListner {
public:
    LoaderResListner(uint32_t run, int priority) : LoadingListner(run), priority_(priority) {}

private:
    void Deliver(CCLoadingManager& manager, ResLoadInfo& info) override;
    int priority_;
};
