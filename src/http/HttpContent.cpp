/*
 * Collects a body in one contiguous buffer that moves from the heap to an anonymous mapping once
 * it gets large. Writers either call Space, fill the returned room and then Commit, or let Append
 * loop over both. Bytes count towards the length, and reach the observer, only in Commit.
 */
#include "http/HttpContent.h"

#include <sys/mman.h>

#include <cstdlib>
#include <cstring>

namespace {

// Large bodies live in mapped memory backed by huge pages where the system allows:
// filling a fresh buffer of many megabytes is otherwise dominated by page faults.
constexpr size_t kMapThreshold = 4u << 20;
constexpr size_t kHugePage = 2u << 20;

}  // namespace

HttpContent::~HttpContent() {
    if (mapped_)
        munmap(data_, capacity_ + 1);
    else
        free(data_);
}

void HttpContent::Clear(int64_t limit) {
    length_ = 0;
    limit_ = limit < 0 ? 0 : static_cast<size_t>(limit);
    if (data_ != nullptr) data_[0] = 0;
    if (observer_ != nullptr) observer_->OnBodyStart();
}

bool HttpContent::Grow(size_t needed) {
    // The extra byte lets an overrun show: with a limit of 100, Space can offer a 101st byte, and
    // Commit(101) then refuses it.
    size_t ceiling = limit_ + 1;
    if (needed > ceiling) needed = ceiling;
    if (needed <= capacity_) return true;
    size_t capacity = capacity_ < kInitialCapacity ? kInitialCapacity : capacity_;
    while (capacity < needed && capacity <= ceiling / 2) capacity *= 2;
    if (capacity < needed) capacity = needed;
    if (capacity > ceiling) capacity = ceiling;
    // A mapped buffer already spans at least kMapThreshold and capacity only rises here, so
    // realloc never sees mapped memory.
    if (capacity + 1 >= kMapThreshold) return GrowMapped(capacity + 1);
    char* grown = static_cast<char*>(realloc(data_, capacity + 1));
    if (grown == nullptr) return false;
    data_ = grown;
    capacity_ = capacity;
    data_[length_] = 0;
    return true;
}

bool HttpContent::GrowMapped(size_t bytes) {
    // For example, a capacity of 4194304 asks for 4194305 bytes, which rounds up to 6291456 and
    // leaves capacity_ at 6291455.
    bytes = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    void* grown;
    if (mapped_) {
        grown = mremap(data_, capacity_ + 1, bytes, MREMAP_MAYMOVE);
    } else {
        grown = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (grown != MAP_FAILED && data_ != nullptr) memcpy(grown, data_, length_ + 1);
    }
    if (grown == MAP_FAILED) return false;
    madvise(grown, bytes, MADV_HUGEPAGE);
    // The heap block is freed only after its copy succeeded; a failed mapping returns earlier with
    // the old buffer intact.
    if (!mapped_) free(data_);
    data_ = static_cast<char*>(grown);
    mapped_ = true;
    capacity_ = bytes - 1;
    data_[length_] = 0;
    return true;
}

char* HttpContent::Space(size_t want, size_t* room) {
    if (want == 0) want = 1;
    size_t needed = want > SIZE_MAX - length_ ? SIZE_MAX : length_ + want;
    if (!Grow(needed) || capacity_ <= length_) return nullptr;
    *room = capacity_ - length_;
    if (*room > want) *room = want;
    return data_ + length_;
}

bool HttpContent::Commit(size_t n) {
    // Testing n against the free room first keeps length_ + n from wrapping.
    if (n > capacity_ - length_ || length_ + n > limit_) return false;
    if (observer_ != nullptr && n != 0) observer_->OnBodyBytes(data_ + length_, n);
    length_ += n;
    data_[length_] = 0;
    return true;
}

bool HttpContent::Append(const char* data, size_t n) {
    while (n > 0) {
        size_t room = 0;
        char* space = Space(n, &room);
        if (space == nullptr) return false;
        memcpy(space, data, room);
        if (!Commit(room)) return false;
        data += room;
        n -= room;
    }
    return true;
}

// A total above the limit still succeeds once limit + 1 bytes fit.
bool HttpContent::Reserve(size_t total) { return Grow(total); }
