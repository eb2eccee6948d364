/*
 * Manages slots that pass from free to in use to retired and back to free. Insert takes an id from
 * freeStack_ or appends a slot, Erase retires it, and Release alone returns the id to the stack.
 * begin_ and end_ are kept tight around the slots in use.
 */
#include "net/RAObjList.h"

#include <cstddef>

namespace {
// Doubles from 32 until needed fits, so a request for 33 gives 64.
void GrowFor(size_t needed, size_t* capacity) {
    if (*capacity == 0) *capacity = 32;
    while (*capacity < needed) *capacity *= 2;
}
}  // namespace

uint32_t RAObjList::Insert(BasicNetworkHandler* handler) {
    uint32_t id;
    if (!freeStack_.empty()) {
        id = freeStack_.back();
        freeStack_.pop_back();
    } else {
        id = static_cast<uint32_t>(items_.size());
        if (items_.size() == items_.capacity()) {
            size_t capacity = items_.capacity();
            GrowFor(items_.size() + 1, &capacity);
            // Growing moves the items, so pointers from an earlier Find or At become invalid.
            items_.reserve(capacity);
            inUse_.reserve(capacity);
        }
        items_.emplace_back();
        inUse_.push_back(kFree);
    }
    RegisterTableItem& item = items_[id];
    item.handler = handler;
    item.pendingWrite = 0;
    // Erase leaves this count alone, so a reused slot gets a new generation; the first is 1.
    ++item.generation;
    inUse_[id] = kInUse;
    ++live_;
    if (live_ == 1) {
        begin_ = id;
        end_ = id + 1;
    } else {
        if (id < begin_) begin_ = id;
        if (id + 1 > end_) end_ = id + 1;
    }
    return id;
}

void RAObjList::Erase(uint32_t id) {
    // Erasing an id twice has no further effect.
    if (!InUse(id)) return;
    inUse_[id] = kRetired;
    items_[id].handler = nullptr;
    items_[id].pendingWrite = 0;
    --live_;
    if (live_ == 0) {
        begin_ = end_ = 0;
        return;
    }
    while (begin_ < end_ && inUse_[begin_] != kInUse) ++begin_;
    while (end_ > begin_ && inUse_[end_ - 1] != kInUse) --end_;
}

void RAObjList::Release(uint32_t id) {
    // Accepting a retired slot just once keeps its id from entering the stack twice and going to
    // two connections.
    if (id >= inUse_.size() || inUse_[id] != kRetired) return;
    inUse_[id] = kFree;
    if (freeStack_.size() == freeStack_.capacity()) {
        size_t capacity = freeStack_.capacity();
        GrowFor(freeStack_.size() + 1, &capacity);
        freeStack_.reserve(capacity);
    }
    freeStack_.push_back(id);
}

RegisterTableItem* RAObjList::Find(uint32_t id) { return InUse(id) ? &items_[id] : nullptr; }

const RegisterTableItem* RAObjList::Find(uint32_t id) const { return InUse(id) ? &items_[id] : nullptr; }
