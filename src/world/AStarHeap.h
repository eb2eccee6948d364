#pragma once
// The open list of the path search: an array min-heap on f. The tie rules are
// part of the search's result (they pick between routes of equal f), so they
// are fixed: Push climbs only past parents with a strictly greater f, and
// PopFront takes the right child only when it is strictly smaller than the
// left one and stops at the first child that is not smaller than the moved item.
//
// A sentinel with the largest f always follows the last item, so the sift
// down needs no test for a missing right child and picks its child without a
// branch.
#include <cstddef>
#include <limits>
#include <vector>

template <class T>
class Heap {
public:
    Heap() {
        items_.reserve(128);
        items_.push_back(Sentinel());
    }

    bool Empty() const { return count_ == 0; }
    size_t Size() const { return count_; }
    void Clear() {
        count_ = 0;
        items_[0] = Sentinel();
    }
    const T& Front() const { return items_.front(); }

    void Push(const T& item) {
        if (items_.size() < count_ + 2) items_.resize(items_.size() * 2, Sentinel());
        size_t hole = count_++;
        items_[count_] = Sentinel();
        while (hole > 0) {
            const size_t parent = (hole - 1) / 2;
            if (!(item.f < items_[parent].f)) break;
            items_[hole] = items_[parent];
            hole = parent;
        }
        items_[hole] = item;
    }

    // Removes and returns the smallest item; the heap must not be empty.
    T PopFront() {
        const T top = items_[0];
        const T moved = items_[--count_];
        items_[count_] = Sentinel();
        if (count_ == 0) return top;
        size_t hole = 0;
        for (;;) {
            size_t child = 2 * hole + 1;
            if (child >= count_) break;
            // The right child (or the sentinel) wins only when strictly smaller.
            child += items_[child + 1].f < items_[child].f;
            if (!(items_[child].f < moved.f)) break;
            items_[hole] = items_[child];
            hole = child;
        }
        items_[hole] = moved;
        return top;
    }

private:
    static T Sentinel() {
        T item{};
        item.f = std::numeric_limits<decltype(item.f)>::max();
        return item;
    }

    std::vector<T> items_;  // count_ items, then the sentinel
    size_t count_ = 0;
};
