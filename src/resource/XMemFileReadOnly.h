#pragma once
// Reads a caller's buffer through the XFile interface; the buffer must outlive it.
#include "resource/XFileBase.h"

class XMemFileReadOnly : public XFileBase {
public:
    XMemFileReadOnly(const void* data, size_t len)
        : data_(static_cast<const unsigned char*>(data)), len_(data ? len : 0) {}

    size_t Read(void* buffer, size_t len) override;
    // Always 0: the buffer is not ours to change.
    size_t Write(const void*, size_t) override { return 0; }
    bool Seek(int64_t offset, int origin) override;
    int64_t GetCurrentPos() override { return int64_t(pos_); }
    int64_t GetFileSize() override { return int64_t(len_); }
    void Close() override { pos_ = 0; }

    // Bytes left after the current position.
    size_t Remaining() const { return len_ - pos_; }

private:
    const unsigned char* data_;
    size_t len_;
    size_t pos_ = 0;
};
