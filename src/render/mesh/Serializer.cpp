/*
 * Walks a byte range with one cursor, pos_, and decodes the basic records of chunk files. The
 * typed reads go through readBytes(), which does the bounds check and the copy; readChunk() builds
 * on them and checks each length before a caller follows it. The first failure's text is kept for
 * the importers, while skip() and readString() never fail but stop at the ends of the range.
 */
#include "render/mesh/Serializer.h"

#include <cstdio>
#include <cstring>

#include "diag/Log.h"

bool Serializer::readBytes(void* out, size_t count) {
    if (count > remaining()) {
        char line[96];
        std::snprintf(line, sizeof line, "Read Len Error:BufferSize=%d ReadLen=%d,pos=%d", static_cast<int>(size_),
                      count > INT32_MAX ? -1 : static_cast<int>(count), static_cast<int>(pos_));
        CCLog(1, "%s", line);
        if (!failed_) error_ = line;
        failed_ = true;
        return false;
    }
    // An empty read may come with a null destination, which memcpy() does not allow even for zero
    // bytes.
    if (count) std::memcpy(out, data_ + pos_, count);
    pos_ += count;
    return true;
}

// The files are little-endian, as is every machine the client runs on.
bool Serializer::readFloats(float* out, size_t count) {
    // Dividing the bytes left keeps count * 4 from wrapping; a count that is too large is passed
    // on as SIZE_MAX, which readBytes() refuses.
    return count <= remaining() / 4 ? readBytes(out, count * 4) : readBytes(out, SIZE_MAX);
}

bool Serializer::readShorts(uint16_t* out, size_t count) {
    return count <= remaining() / 2 ? readBytes(out, count * 2) : readBytes(out, SIZE_MAX);
}

bool Serializer::readInts(uint32_t* out, size_t count) {
    return count <= remaining() / 4 ? readBytes(out, count * 4) : readBytes(out, SIZE_MAX);
}

bool Serializer::readBool(bool* out) {
    uint8_t byte = 0;
    if (!readBytes(&byte, 1)) return false;
    *out = byte != 0;
    return true;
}

std::string Serializer::readString() {
    std::string text;
    while (pos_ < size_) {
        const char c = static_cast<char>(data_[pos_++]);
        if (c == '\n') break;
        text.push_back(c);
    }
    return text;
}

bool Serializer::readChunk(uint16_t* id, uint32_t* length) {
    uint16_t chunkId = 0;
    uint32_t chunkLength = 0;
    if (remaining() < kStreamOverheadSize) {
        // Refused before anything is copied, so the two-byte destination is not overrun.
        readBytes(&chunkId, kStreamOverheadSize);  // logs and fails
        return false;
    }
    readShorts(&chunkId, 1);
    readInts(&chunkLength, 1);
    // The first test keeps the unsigned subtraction from wrapping. The length counts the header:
    // 20 needs 14 more bytes, 6 is an empty chunk.
    if (chunkLength < kStreamOverheadSize || chunkLength - kStreamOverheadSize > remaining()) {
        char reason[128];
        std::snprintf(reason, sizeof reason, "chunk 0x%04x at %zu has length %u, %zu bytes remain", chunkId,
                      pos_ - kStreamOverheadSize, chunkLength, remaining());
        fail("chunk", reason);
        return false;
    }
    *id = chunkId;
    *length = chunkLength;
    return true;
}

bool Serializer::readFileHeader(std::string* version) {
    uint16_t id = 0;
    if (!readShorts(&id, 1)) return false;
    if (id != kHeaderId) {
        fail("header", "no file header");
        return false;
    }
    *version = readString();
    return true;
}

void Serializer::skip(long count) {
    if (count < 0) {
        const size_t back = static_cast<size_t>(-count);
        // Compared first, since pos_ is unsigned and would wrap below 0.
        pos_ = back > pos_ ? 0 : pos_ - back;
    } else {
        const size_t forward = static_cast<size_t>(count);
        pos_ = forward > remaining() ? size_ : pos_ + forward;
    }
}

void Serializer::fail(const char* what, const std::string& reason) {
    if (!failed_) {
        CCLog(1, "Serializer %s: %s", what, reason.c_str());
        error_ = std::string(what) + ": " + reason;
    }
    failed_ = true;
}
