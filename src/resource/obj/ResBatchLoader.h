#pragma once
// Waits for a set of resource files at once, to have them in the local packs
// (the bytes are not kept). Requests go out at construction; the listener is
// told once all are answered. An empty set reports in the next frame.
// Releasing the loader early aborts what is still pending.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "eng/Ref.h"
#include "resource/obj/IResBatchLoaderListner.h"

namespace eng {
class Scheduler;
}

class ResBatchLoader : public eng::Ref {
public:
    static constexpr unsigned short kPriority = 65505;

    // Requests every path (in sorted order); listener is owned from now on.
    ResBatchLoader(const std::set<std::string>& paths, IResBatchLoaderListner* listener);
    // Aborts the requests still pending and frees a listener not yet told.
    ~ResBatchLoader() override;

    // The scheduler an empty batch reports through; null restores the frame
    // driver's. Not owned; for tests.
    static void SetScheduler(eng::Scheduler* scheduler);

    // Runs once for an empty batch: reports and unschedules.
    void update(float dt) override;

    size_t PendingCount() const { return total_ - answered_; }
    const std::vector<uint64_t>& RequestIds() const { return ids_; }

private:
    class ItemListener;
    friend class ItemListener;

    // One item answered (or dropped by the loader); the last one reports.
    void OnItemDone(size_t index);
    // The loader freed the item's listener.
    void OnItemFreed(size_t index);
    void Report();

    IResBatchLoaderListner* listener_;
    std::vector<uint64_t> ids_;
    std::vector<ItemListener*> items_;  // null once freed by the loader
    std::vector<bool> done_;
    size_t total_ = 0;
    size_t answered_ = 0;
    eng::Scheduler* scheduled_on_ = nullptr;
};
