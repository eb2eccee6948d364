#pragma once
// A fixed number of bits in 32-bit words. Indices at or beyond the size are
// ignored: Test answers false and Set does nothing.
#include <cstdint>
#include <vector>

namespace SweepAndPrune {

class Bitset {
public:
    explicit Bitset(uint32_t size);

    uint32_t Size() const { return size_; }
    bool Test(uint32_t index) const {
        return index < size_ && (words_[index >> 5] >> (index & 31) & 1u) != 0;
    }
    void Set(uint32_t index, bool value) {
        if (index >= size_) return;
        uint32_t bit = 1u << (index & 31);
        if (value) words_[index >> 5] |= bit; else words_[index >> 5] &= ~bit;
    }
    // Sets count bits from start to value (cut at the size).
    void SetFrom(uint32_t start, uint32_t count, bool value);
    // Clears every bit.
    void Reset();
    // Flips every bit.
    void Inverse();
    // The first clear bit at or after from; false when there is none.
    bool GetFirstZero(uint32_t& out, uint32_t from = 0) const;
    // The first set bit at or after from; false when there is none.
    bool GetFirstTrue(uint32_t& out, uint32_t from = 0) const;
    // The start of the first run of count clear bits; false when there is none.
    bool FindMultiZero(uint32_t count, uint32_t& out) const;

private:
    // Keeps the bits past the size clear after a whole-word operation.
    void TrimTail();

    uint32_t size_;
    std::vector<uint32_t> words_;
};

}  // namespace SweepAndPrune
