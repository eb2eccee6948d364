#pragma once
// Waits for a list of objects (sprites) at once and hands them over together,
// in name order, once every one finished loading. Destroying it drops its
// item loaders, so its objects are let go.
#include <functional>
#include <string>
#include <vector>

#include "eng/Ref.h"
#include "resource/obj/IBatchItemLoader.h"
#include "resource/obj/IBatchLoadListner.h"

class BatchLoader : public eng::Ref {
public:
    static constexpr uint16_t kPriority = 65500;

    // With delete_when_done the loader releases itself after telling its listener.
    BatchLoader(const std::vector<std::string>& names, bool delete_when_done);
    ~BatchLoader() override;

    // How item loaders are made; the sprite kind installs its loader here.
    // An empty factory leaves every batch without loaders (a level-1 line).
    static void SetItemLoaderFactory(BatchItemLoaderFactory factory);
    // How an empty batch reports: call is run once in a later update (the
    // sprite kind runs it in its manager's next update). Unset, an empty batch
    // reports nothing.
    static void SetEmptyBatchCall(std::function<void(std::function<void()> call)> schedule);

    // Starts loading every name; listener (not owned) is told once all finished.
    // An empty list tells it in a later update, with no objects. Called once.
    void startBatchLoad(IBatchLoadListner* listener);

    size_t FinishedCount() const { return finished_; }

private:
    class ItemListener;
    friend class ItemListener;

    // Item index finished (obj may be null when it was dropped unanswered).
    void OnItemFinished(size_t index, ResObj* obj);
    void OnItemListenerFreed(size_t index);
    // Hands the objects over, then releases the batch when asked to.
    void Finish();

    std::vector<std::string> names_;
    bool delete_when_done_;
    IBatchLoadListner* listener_ = nullptr;
    std::vector<IBatchItemLoader*> loaders_;
    std::vector<ItemListener*> listeners_;  // null once freed
    std::vector<ResObj*> objects_;
    std::vector<bool> finished_flags_;
    size_t finished_ = 0;
    bool started_ = false;
    bool starting_ = false;
};
