#include "resource/obj/BatchLoader.h"

#include "diag/Log.h"

namespace {

BatchItemLoaderFactory& Factory() {
    static BatchItemLoaderFactory factory;
    return factory;
}

std::function<void(std::function<void()>)>& EmptyBatchCall() {
    static std::function<void(std::function<void()>)> schedule;
    return schedule;
}

}  // namespace

// Reports index i of its batch. It may be freed after the batch is gone (a
// manager drops it later), so it reaches the batch only while known to it.
class BatchLoader::ItemListener final : public ResObj::Listner {
public:
    ItemListener(BatchLoader* owner, size_t index) : owner_(owner), index_(index) {}
    void Forget() { owner_ = nullptr; }

    void OnPreparedCompleted(ResObj* obj) override {
        reported_ = true;
        if (owner_) owner_->OnItemFinished(index_, obj);
    }
    void Free() override {
        BatchLoader* owner = owner_;
        const bool reported = reported_;
        const size_t index = index_;
        delete this;
        if (!owner) return;
        owner->OnItemListenerFreed(index);
        // Freed untold (its object was unloaded): count it, or the batch never ends.
        if (!reported) owner->OnItemFinished(index, nullptr);
    }

private:
    ~ItemListener() = default;
    BatchLoader* owner_;
    size_t index_;
    bool reported_ = false;
};

void BatchLoader::SetItemLoaderFactory(BatchItemLoaderFactory factory) {
    Factory() = std::move(factory);
}

BatchLoader::BatchLoader(const std::vector<std::string>& names, bool delete_when_done)
    : names_(names), delete_when_done_(delete_when_done) {}

BatchLoader::~BatchLoader() {
    for (ItemListener* listener : listeners_)
        if (listener) listener->Forget();
    for (IBatchItemLoader* loader : loaders_) delete loader;
}

void BatchLoader::SetEmptyBatchCall(std::function<void(std::function<void()>)> schedule) {
    EmptyBatchCall() = std::move(schedule);
}

void BatchLoader::startBatchLoad(IBatchLoadListner* listener) {
    if (started_) return;
    started_ = true;
    listener_ = listener;
    if (names_.empty()) {
        // Told later, never inside this call; the batch stays alive until then.
        if (!EmptyBatchCall()) return;
        retain();
        EmptyBatchCall()([this] {
            Finish();
            release();
        });
        return;
    }
    const size_t count = names_.size();
    objects_.assign(count, nullptr);
    finished_flags_.assign(count, false);
    listeners_.assign(count, nullptr);
    loaders_.assign(count, nullptr);
    if (!Factory()) {
        CCLog(1, "BatchLoader::startBatchLoad no item loader for %s", names_[0].c_str());
        return;
    }
    // An item refused at once reports inside the factory; the batch must not
    // finish (and maybe release itself) before every loader is in place.
    starting_ = true;
    for (size_t i = 0; i < count; ++i) {
        listeners_[i] = new ItemListener(this, i);
        loaders_[i] = Factory()(names_[i], kPriority, listeners_[i]);
    }
    starting_ = false;
    if (finished_ == count) Finish();
}

void BatchLoader::OnItemListenerFreed(size_t index) {
    listeners_[index] = nullptr;
}

void BatchLoader::OnItemFinished(size_t index, ResObj* obj) {
    if (finished_flags_[index]) return;
    finished_flags_[index] = true;
    objects_[index] = obj;
    if (++finished_ == names_.size() && !starting_) Finish();
}

void BatchLoader::Finish() {
    for (size_t i = 0; i < objects_.size(); ++i)
        if (!objects_[i] && loaders_[i]) objects_[i] = loaders_[i]->GetObject();
    if (listener_)
        listener_->batchLoadFinish(objects_.empty() ? nullptr : objects_.data(), static_cast<int>(objects_.size()));
    if (delete_when_done_) release();
}
