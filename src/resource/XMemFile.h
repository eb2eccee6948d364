#pragma once
// A growable in-memory buffer behind the XFile interface: writes past the end grow it.
#include <string>
#include <vector>

#include "resource/XFileBase.h"

class XMemFile : public XFileBase {
public:
    // Makes room for at least size bytes without changing the content; false when
    // the memory is not there.
    bool AllocMemory(size_t size);
    // Sets the length to size bytes (cutting or zero-filling) and keeps the
    // position within it; false when the memory is not there.
    bool SetCapacity(size_t size);
    // Replaces the content with the whole file and rewinds; false when it cannot be read.
    bool LoadFromFile(const std::string& path);
    // Empties the buffer and rewinds.
    void Reset();

    size_t Read(void* buffer, size_t len) override;
    size_t Write(const void* buffer, size_t len) override;
    bool Seek(int64_t offset, int origin) override;
    int64_t GetCurrentPos() override { return int64_t(pos_); }
    int64_t GetFileSize() override { return int64_t(data_.size()); }
    void Close() override { Reset(); }

    const unsigned char* Data() const { return data_.data(); }
    size_t Size() const { return data_.size(); }

private:
    std::vector<unsigned char> data_;
    size_t pos_ = 0;
};
