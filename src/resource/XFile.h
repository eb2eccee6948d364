#pragma once
// A C file behind the XFile interface.
#include <string>
#include <vector>

#include "resource/XFileBase.h"

class XFile : public XFileBase {
public:
    XFile() = default;
    ~XFile() override { Close(); }
    XFile(const XFile&) = delete;
    XFile& operator=(const XFile&) = delete;

    // fopen() with the given mode, closing any file open before.
    bool Open(const std::string& path, const char* mode);
    bool IsOpen() const { return file_ != nullptr; }
    size_t Read(void* buffer, size_t len) override;
    size_t Write(const void* buffer, size_t len) override;
    bool Seek(int64_t offset, int origin) override;
    int64_t GetCurrentPos() override;
    int64_t GetFileSize() override;
    // Reads from the current position to the end in 128 KiB steps, appending to out.
    // False when nothing is open or a read fails.
    bool ReadAll(std::vector<unsigned char>& out);
    void Close() override;

private:
    FILE* file_ = nullptr;
};
