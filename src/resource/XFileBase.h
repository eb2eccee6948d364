#pragma once
// The interface shared by the file and memory-buffer streams of the XFile family.
#include <cstddef>
#include <cstdint>
#include <cstdio>

class XFileBase {
public:
    virtual ~XFileBase() = default;
    // Reads up to len bytes at the current position; returns how many were read.
    virtual size_t Read(void* buffer, size_t len) = 0;
    // Writes len bytes at the current position; returns how many were written.
    virtual size_t Write(const void* buffer, size_t len) = 0;
    // Moves the position (origin SEEK_SET, SEEK_CUR or SEEK_END); false when the
    // target lies before the start (or, for buffers, past the end).
    virtual bool Seek(int64_t offset, int origin) = 0;
    // Current position, or -1 when nothing is open.
    virtual int64_t GetCurrentPos() = 0;
    // Total length in bytes, or -1 when nothing is open.
    virtual int64_t GetFileSize() = 0;
    virtual void Close() = 0;

    bool SeektoBegin() { return Seek(0, SEEK_SET); }
    bool SeektoEnd() { return Seek(0, SEEK_END); }
};
