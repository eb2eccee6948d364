#pragma once
// The open list of the path search: an array min-heap on f. The tie rules are
// part of the search's result (they pick between routes of equal f), so they
// are fixed: Push climbs only past parents with a strictly greater f, and
// PopFront takes the right child only when it is strictly smaller than the
// left one and stops at the first child that is not smaller than the moved item.
#include <cstddef>
#include <vector>

template <class T>
class Heap {
public:
    Heap() { items_.reserve(128); }

    bool Empty() const { return items_.empty(); }
    size_t Size() const { return items_.size(); }
    void Clear() { items_.clear(); }
    const T& Front() const { return items_.front(); }

    void Push(const T& item) {
        size_t hole = items_.size();
        items_.push_back(item);
        while (hole > 0) {
            size_t parent = (hole - 1) / 2;
            if (!(item.f < items_[parent].f)) break;
            items_[hole] = items_[parent];
            hole = parent;
        }
        items_[hole] = item;
    }

    // Removes and returns the smallest item; the heap must not be empty.
    T PopFront() {
        T top = items_.front();
        T moved = items_.back();
        items_.pop_back();
        const size_t count = items_.size();
        if (count == 0) return top;
        size_t hole = 0;
        for (;;) {
            size_t child = 2 * hole + 1;
            if (child >= count) break;
            if (child + 1 < count && items_[child + 1].f < items_[child].f) ++child;
            if (!(items_[child].f < moved.f)) break;
            items_[hole] = items_[child];
            hole = child;
        }
        items_[hole] = moved;
        return top;
    }

private:
    std::vector<T> items_;
};
