// Stands in for the version check and loading screen: every request succeeds
// at the flow's first update after it was made.
#include "app/FrameUpdateSlot.h"
#include "app/LoadingFlow.h"
#include "diag/Log.h"
#include "eng/Node.h"

namespace {

// Holds at most one unanswered listener. Queue stores it and schedules update, which answers once
// and frees it; Stop, a newer request or destruction frees it unanswered.
class LoadingFlowStub final : public eng::Ref, public ILoadingFlow {
public:
    ~LoadingFlowStub() override {
        DropPending();
        slot_.Unschedule(this);
    }

    void SetWorkMode(int mode) override { CCLog(4, "LoadingFlowStub::SetWorkMode %d", mode); }
    void Start() override { CCLog(4, "LoadingFlowStub::Start"); }
    void Stop() override {
        CCLog(4, "LoadingFlowStub::Stop");
        DropPending();
    }
    void BeginWithFileRelease(ILoadFinishListner* listener, const char* path) override {
        CCLog(4, "LoadingFlowStub::BeginWithFileRelease %s", path ? path : "");
        Queue(listener);
    }
    void SendGetConfigFileRequest(ILoadFinishListner* listener, const char* path) override {
        CCLog(4, "LoadingFlowStub::SendGetConfigFileRequest %s", path ? path : "");
        Queue(listener);
    }
    void SetConfigCGI(const char* url) override {
        CCLog(4, "LoadingFlowStub::SetConfigCGI %s", url ? url : "");
    }
    bool IsLoadingFinish() const override {
        CCLog(4, "LoadingFlowStub::IsLoadingFinish %d", finished_ ? 1 : 0);
        return finished_;
    }
    eng::Layer* GetLoadingLayer() override {
        CCLog(4, "LoadingFlowStub::GetLoadingLayer");
        return eng::Layer::create();
    }

    void update(float) override {
        // Unscheduling comes before the callback, so a request made inside batchLoadFinish can
        // schedule a new update that stays in place.
        slot_.Unschedule(this);
        ILoadFinishListner* listener = pending_;
        // Cleared before the callback: a Stop or new request made inside it then finds nothing
        // pending and cannot free this listener a second time.
        pending_ = nullptr;
        // Stop leaves the update scheduled, so it can arrive with no listener; finished_ then
        // keeps its value.
        if (!listener) return;
        // Set first so that IsLoadingFinish() is already true inside the callback. Nothing sets it
        // back, so it stays true during later requests.
        finished_ = true;
        CCLog(4, "LoadingFlowStub::update batchLoadFinish");
        listener->batchLoadFinish(true);
        listener->Free();
    }

private:
    void Queue(ILoadFinishListner* listener) {
        DropPending();
        pending_ = listener;
        // A null listener drops the earlier request but schedules nothing itself.
        if (pending_) slot_.Schedule(this, 0);
    }
    void DropPending() {
        if (pending_) pending_->Free();
        pending_ = nullptr;
    }

    ILoadFinishListner* pending_ = nullptr;
    bool finished_ = false;
    FrameUpdateSlot slot_;
};

LoadingFlowStub* g_flow = nullptr;

}  // namespace

ILoadingFlow* ILoadingFlow::Shared() {
    if (!g_flow) g_flow = new LoadingFlowStub();
    return g_flow;
}

void ILoadingFlow::Release() {
    // Gives up the reference held since creation; the destructor then frees a listener still
    // waiting.
    if (g_flow) g_flow->release();
    g_flow = nullptr;
}
