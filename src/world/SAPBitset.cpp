/*
 * Keeps bits in 32-bit words and searches them a word at a time. Inverse flips whole words, so
 * TrimTail must then clear the bits past the size, and GetFirstTrue relies on that by not checking
 * its result against the size. FindMultiZero alternates the two searches to measure runs of clear
 * bits.
 */
#include "world/SAPBitset.h"

#include <algorithm>

namespace SweepAndPrune {

Bitset::Bitset(uint32_t size) : size_(size), words_((size + 31) / 32, 0u) {}

void Bitset::SetFrom(uint32_t start, uint32_t count, bool value) {
    if (start >= size_) return;
    // Comparing count with the room left keeps start + count from wrapping around.
    uint32_t end = count > size_ - start ? size_ : start + count;
    for (uint32_t i = start; i < end; ++i) Set(i, value);
}

void Bitset::Reset() { std::fill(words_.begin(), words_.end(), 0u); }

void Bitset::Inverse() {
    for (uint32_t& word : words_) word = ~word;
    TrimTail();
}

void Bitset::TrimTail() {
    if (size_ % 32 != 0) words_.back() &= (1u << (size_ % 32)) - 1;
}

bool Bitset::GetFirstZero(uint32_t& out, uint32_t from) const {
    for (uint32_t i = from; i < size_;) {
        uint32_t word = ~words_[i >> 5] >> (i & 31);
        if (word != 0) {
            uint32_t found = i + static_cast<uint32_t>(__builtin_ctz(word));
            // Bits past the size look clear once inverted: a full set of size 40 finds 40 here and
            // must answer false.
            if (found >= size_) return false;
            out = found;
            return true;
        }
        i = (i | 31) + 1;
    }
    return false;
}

bool Bitset::GetFirstTrue(uint32_t& out, uint32_t from) const {
    for (uint32_t i = from; i < size_;) {
        uint32_t word = words_[i >> 5] >> (i & 31);
        if (word != 0) {
            out = i + static_cast<uint32_t>(__builtin_ctz(word));
            return true;
        }
        i = (i | 31) + 1;
    }
    return false;
}

bool Bitset::FindMultiZero(uint32_t count, uint32_t& out) const {
    if (count == 0) {
        out = 0;
        return true;
    }
    uint32_t start = 0;
    while (GetFirstZero(start, start)) {
        uint32_t end = start;
        if (!GetFirstTrue(end, start)) end = size_;
        if (end - start >= count) {
            out = start;
            return true;
        }
        start = end;
    }
    return false;
}

}  // namespace SweepAndPrune
