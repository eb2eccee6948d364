#pragma once
// The --record file: one line "<frame>\t<kind>\t<details>" per recorded outside call.
#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>

class RecordFile {
public:
    ~RecordFile();
    // Opens (truncates) path and becomes the engine's record sink. False when it cannot be written.
    bool Open(const std::string& path);
    // Removes the sink and closes the file.
    void Close();
    // The 1-based frame being rendered (0 during start-up); any thread may record.
    void SetFrame(unsigned frame) { frame_ = frame; }

private:
    void Write(const std::string& kind, const std::string& details);
    std::FILE* file_ = nullptr;
    std::mutex mutex_;
    std::atomic<unsigned> frame_{0};
};
