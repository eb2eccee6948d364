#pragma once
// The chunk reader shared by the mesh and skeleton readers: little-endian
// records over a byte range. Every read checks that its bytes are there; a
// short read logs one line, leaves the destination and the position as they
// were and marks the reader failed, so the importers can stop at once.
#include <cstddef>
#include <cstdint>
#include <string>

class Serializer {
public:
    static constexpr uint32_t kStreamOverheadSize = 6;  // a chunk header's bytes
    static constexpr uint16_t kHeaderId = 0x1000;

    Serializer(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    bool readBytes(void* out, size_t count);
    bool readFloats(float* out, size_t count);
    bool readShorts(uint16_t* out, size_t count);
    bool readInts(uint32_t* out, size_t count);
    bool readBool(bool* out);
    // The bytes up to a line feed (consumed, not kept) or to the end.
    std::string readString();
    // uint16 id and uint32 length. A length below 6 or past the remaining
    // bytes also fails the reader (the length then could not be followed).
    bool readChunk(uint16_t* id, uint32_t* length);
    // The file header: 0x1000 and the version line.
    bool readFileHeader(std::string* version);
    // Moves by count, clamped to 0 ... size.
    void skip(long count);
    void unreadChunk() { skip(-static_cast<long>(kStreamOverheadSize)); }

    bool eof() const { return pos_ >= size_; }
    size_t remaining() const { return pos_ < size_ ? size_ - pos_ : 0; }
    size_t position() const { return pos_; }
    size_t size() const { return size_; }
    // A read failed or a chunk length could not be followed.
    bool failed() const { return failed_; }
    // Marks the reader failed with one level-1 line naming reason.
    void fail(const char* what, const std::string& reason);
    // The cause of the first failure.
    const std::string& error() const { return error_; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
    bool failed_ = false;
    std::string error_;
};
