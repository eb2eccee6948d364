#include "resource/obj/ResBatchLoader.h"

#include "eng/FrameDriver.h"
#include "eng/Scheduler.h"
#include "resource/obj/ResObj.h"
#include "resource/service/IResLoader.h"
#include "resource/service/IResourceLoadListner.h"

namespace {
eng::Scheduler* g_scheduler = nullptr;
}  // namespace

// The loader's listener for one path. It outlives the batch when the batch is
// destroyed first (the loader frees it later), so it only reaches the batch
// while the batch still knows it.
class ResBatchLoader::ItemListener final : public IResourceLoadListner {
public:
    ItemListener(ResBatchLoader* owner, size_t index) : owner_(owner), index_(index) {}
    void Forget() { owner_ = nullptr; }

    void OperationCompleted(unsigned long long request_id, ResLoadInfo& info) override {
        if (owner_) owner_->OnItemDone(index_);
    }
    void Free() override {
        if (owner_) {
            ResBatchLoader* owner = owner_;
            owner->OnItemFreed(index_);
            // Dropped unanswered (the loader stopped): it still counts, or the batch never ends.
            owner->OnItemDone(index_);
        }
        delete this;
    }

private:
    ~ItemListener() = default;
    ResBatchLoader* owner_;
    size_t index_;
};

void ResBatchLoader::SetScheduler(eng::Scheduler* scheduler) {
    g_scheduler = scheduler;
}

ResBatchLoader::ResBatchLoader(const std::set<std::string>& paths, IResBatchLoaderListner* listener)
    : listener_(listener), total_(paths.size()) {
    ids_.assign(total_, 0);
    items_.assign(total_, nullptr);
    done_.assign(total_, false);
    if (total_ == 0) {
        scheduled_on_ = g_scheduler ? g_scheduler : eng::FrameDriver::shared()->getScheduler();
        scheduled_on_->scheduleUpdateForTarget(this, 0, false);
        return;
    }
    IResLoader* loader = ResObj::Loader();
    size_t index = 0;
    for (const std::string& path : paths) {
        items_[index] = new ItemListener(this, index);
        ids_[index] = loader->RequestAsyncLoad(path.c_str(), items_[index], kPriority, RES_REQUEST_LOCAL,
                                               RES_HTTP_RETRY_NONE, std::string());
        ++index;
    }
}

ResBatchLoader::~ResBatchLoader() {
    if (scheduled_on_) scheduled_on_->unscheduleUpdateForTarget(this);
    IResLoader* loader = total_ > answered_ ? ResObj::Loader() : nullptr;
    for (size_t i = 0; i < items_.size(); ++i) {
        if (!items_[i]) continue;
        items_[i]->Forget();
        if (!done_[i]) loader->AbortAsyncLoad(ids_[i]);
    }
    if (listener_) listener_->Free();
}

void ResBatchLoader::update(float dt) {
    if (scheduled_on_) {
        scheduled_on_->unscheduleUpdateForTarget(this);
        scheduled_on_ = nullptr;
    }
    Report();
}

void ResBatchLoader::OnItemDone(size_t index) {
    if (done_[index]) return;
    done_[index] = true;
    if (++answered_ == total_) Report();
}

void ResBatchLoader::OnItemFreed(size_t index) {
    items_[index] = nullptr;
}

void ResBatchLoader::Report() {
    IResBatchLoaderListner* listener = listener_;
    if (!listener) return;
    listener_ = nullptr;
    // The listener may destroy the batch; nothing touches it after this.
    listener->OperationCompleted();
    listener->Free();
}
