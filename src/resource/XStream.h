#pragma once
// Length-prefixed strings and little-endian integers over any XFile stream.
// Strings are an int32 byte count followed by that many bytes.
#include <cstdint>
#include <string>

#include "resource/XFileBase.h"

class XWriteStream {
public:
    explicit XWriteStream(XFileBase& file) : file_(file) {}
    // False when not every byte was written (or the text exceeds an int32 count).
    bool Write(const std::string& text);
    bool Write(int32_t value);
    bool Write(uint32_t value);

private:
    XFileBase& file_;
};

class XReadStream {
public:
    explicit XReadStream(XFileBase& file) : file_(file) {}
    // Reads a length-prefixed string. The count must be >= 0 and at most the bytes
    // left in the stream, else false with text and the position unspecified but in range.
    bool Read(std::string& text);
    bool Read(int32_t& value);
    bool Read(uint32_t& value);

private:
    XFileBase& file_;
};
