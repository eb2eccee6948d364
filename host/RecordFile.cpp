/*
 * Writes engine records to a file through a sink that Open installs and Close removes, with a
 * mutex guarding the writes and the closing.
 */
#include "RecordFile.h"

#include "eng/Recorder.h"

RecordFile::~RecordFile() { Close(); }

bool RecordFile::Open(const std::string& path) {
    file_ = std::fopen(path.c_str(), "w");
    if (!file_) return false;
    // The sink holds this, so the object must not go away before Close.
    eng::SetRecordSink([this](const std::string& kind, const std::string& details) { Write(kind, details); });
    return true;
}

void RecordFile::Close() {
    if (!file_) return;
    eng::SetRecordSink(nullptr);
    std::lock_guard<std::mutex> lock(mutex_);
    std::fclose(file_);
    file_ = nullptr;
}

void RecordFile::Write(const std::string& kind, const std::string& details) {
    // One record is one line, whatever the details hold.
    std::string line = details;
    for (char& c : line) {
        if (c == '\n' || c == '\r') c = ' ';
    }
    std::lock_guard<std::mutex> lock(mutex_);
    if (!file_) return;
    std::fprintf(file_, "%u\t%s\t%s\n", frame_.load(), kind.c_str(), line.c_str());
    // Flushed per record so that lines survive a crash.
    std::fflush(file_);
}
