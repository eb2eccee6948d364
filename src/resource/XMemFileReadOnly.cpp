/*
 * Reads and seeks within a borrowed buffer, copying bytes out and keeping pos_ between 0 and len_.
 */
#include "resource/XMemFileReadOnly.h"

#include <algorithm>
#include <cstring>

size_t XMemFileReadOnly::Read(void* buffer, size_t len) {
    size_t n = std::min(len, len_ - pos_);
    if (n) std::memcpy(buffer, data_ + pos_, n);
    pos_ += n;
    return n;
}

bool XMemFileReadOnly::Seek(int64_t offset, int origin) {
    if (origin != SEEK_SET && origin != SEEK_CUR && origin != SEEK_END) return false;
    int64_t base = origin == SEEK_SET ? 0 : origin == SEEK_CUR ? int64_t(pos_) : int64_t(len_);
    int64_t target = base + offset;
    // The end itself is a valid target, where Read returns 0; a refused seek leaves the position
    // unchanged.
    if (target < 0 || target > int64_t(len_)) return false;
    pos_ = size_t(target);
    return true;
}
