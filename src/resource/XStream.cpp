/*
 * Turns integers and strings into bytes and back on a stream the caller owns. Every value passes
 * through the uint32_t overloads, so a string "ab" is stored as 02 00 00 00 61 62.
 */
#include "resource/XStream.h"

#include <climits>

namespace {
// Shifting makes the result independent of the machine's byte order: 0x01020304 becomes 04 03 02
// 01.
void EncodeLE(uint32_t v, unsigned char* out) {
    for (int i = 0; i < 4; ++i)
        out[i] = uint8_t(v >> (8 * i));
}
}  // namespace

bool XWriteStream::Write(uint32_t value) {
    unsigned char bytes[4];
    EncodeLE(value, bytes);
    return file_.Write(bytes, 4) == 4;
}

bool XWriteStream::Write(int32_t value) { return Write(uint32_t(value)); }

bool XWriteStream::Write(const std::string& text) {
    if (text.size() > size_t(INT32_MAX) || !Write(int32_t(text.size()))) return false;
    return text.empty() || file_.Write(text.data(), text.size()) == text.size();
}

bool XReadStream::Read(uint32_t& value) {
    unsigned char bytes[4];
    // On a short read value stays untouched, though the position may have moved.
    if (file_.Read(bytes, 4) != 4) return false;
    value =
        uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
    return true;
}

bool XReadStream::Read(int32_t& value) {
    uint32_t raw;
    if (!Read(raw)) return false;
    value = int32_t(raw);
    return true;
}

bool XReadStream::Read(std::string& text) {
    int32_t count;
    if (!Read(count)) return false;
    int64_t remaining = file_.GetFileSize() - file_.GetCurrentPos();
    // The count comes from the data itself: bound it before allocating.
    if (count < 0 || remaining < 0 || int64_t(count) > remaining) return false;
    text.resize(size_t(count));
    // An empty string skips the read, since its count is all there is.
    return count == 0 || file_.Read(text.data(), size_t(count)) == size_t(count);
}
