/*
 * Keeps a byte vector and one position shared by reading, writing and seeking. Each method leaves
 * pos_ at or below the vector's size, which is what lets Read and Write subtract the two without
 * wrapping round.
 */
#include "resource/XMemFile.h"

#include <cstring>
#include <algorithm>
#include <stdexcept>

#include "resource/XFile.h"

bool XMemFile::AllocMemory(size_t size) {
    try {
        data_.reserve(size);
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

bool XMemFile::SetCapacity(size_t size) {
    try {
        data_.resize(size);
    } catch (const std::exception&) {
        return false;
    }
    // Cutting the buffer must pull the position back too.
    if (pos_ > size) pos_ = size;
    return true;
}

bool XMemFile::LoadFromFile(const std::string& path) {
    XFile file;
    std::vector<unsigned char> content;
    // The file is read into a separate vector, so a failure leaves the old content and position
    // alone.
    if (!file.Open(path, "rb") || !file.ReadAll(content)) return false;
    data_.swap(content);
    pos_ = 0;
    return true;
}

void XMemFile::Reset() {
    data_.clear();
    pos_ = 0;
}

size_t XMemFile::Read(void* buffer, size_t len) {
    size_t n = std::min(len, data_.size() - pos_);
    if (n) std::memcpy(buffer, data_.data() + pos_, n);
    pos_ += n;
    return n;
}

size_t XMemFile::Write(const void* buffer, size_t len) {
    if (len == 0) return 0;
    // Grows only by what is missing: with 10 bytes and the position at 8, writing 5 sets the size
    // to 13.
    if (len > data_.size() - pos_ && !SetCapacity(pos_ + len)) return 0;
    std::memcpy(data_.data() + pos_, buffer, len);
    pos_ += len;
    return len;
}

bool XMemFile::Seek(int64_t offset, int origin) {
    if (origin != SEEK_SET && origin != SEEK_CUR && origin != SEEK_END) return false;
    int64_t base = origin == SEEK_SET ? 0 : origin == SEEK_CUR ? int64_t(pos_) : int64_t(data_.size());
    int64_t target = base + offset;
    if (target < 0 || target > int64_t(data_.size())) return false;
    pos_ = size_t(target);
    return true;
}
