#pragma once
// A CPU buffer that grows in large steps and never shrinks or initialises:
// the render queue's vertex bytes and index lists, rewritten every frame.
#include <cstddef>
#include <cstring>
#include <memory>

template <class T>
class GrowBuffer {
public:
    T* data() { return data_.get(); }
    const T* data() const { return data_.get(); }
    size_t capacity() const { return capacity_; }
    // Makes room for count elements, keeping the first keep: at least minStep
    // more than now, in whole blocks.
    void reserve(size_t count, size_t keep, size_t minStep, size_t block) {
        if (count <= capacity_) return;
        size_t wanted = capacity_ + minStep > count ? capacity_ + minStep : count;
        wanted = (wanted + block - 1) / block * block;
        std::unique_ptr<T[]> grown(new T[wanted]);
        if (keep && data_) std::memcpy(grown.get(), data_.get(), keep * sizeof(T));
        data_ = std::move(grown);
        capacity_ = wanted;
    }

private:
    std::unique_ptr<T[]> data_;
    size_t capacity_ = 0;
};
