/*
 * Wraps one C stream that the object owns. Until Open succeeds, and again after Close, file_ is
 * null and the other calls return 0, -1 or false.
 */
#include "resource/XFile.h"

bool XFile::Open(const std::string& path, const char* mode) {
    Close();
    file_ = std::fopen(path.c_str(), mode);
    return file_ != nullptr;
}

size_t XFile::Read(void* buffer, size_t len) {
    if (!file_ || len == 0) return 0;
    return std::fread(buffer, 1, len, file_);
}

size_t XFile::Write(const void* buffer, size_t len) {
    if (!file_ || len == 0) return 0;
    return std::fwrite(buffer, 1, len, file_);
}

bool XFile::Seek(int64_t offset, int origin) { return file_ && fseeko(file_, off_t(offset), origin) == 0; }

int64_t XFile::GetCurrentPos() { return file_ ? int64_t(ftello(file_)) : -1; }

int64_t XFile::GetFileSize() {
    if (!file_) return -1;
    off_t here = ftello(file_);
    if (here < 0 || fseeko(file_, 0, SEEK_END) != 0) return -1;
    off_t size = ftello(file_);
    // Measuring moved the position to the end, so it is put back for the next Read or Write.
    fseeko(file_, here, SEEK_SET);
    return int64_t(size);
}

bool XFile::ReadAll(std::vector<unsigned char>& out) {
    if (!file_) return false;
    constexpr size_t kStep = 128 * 1024;
    for (;;) {
        size_t old = out.size();
        out.resize(old + kStep);
        size_t got = std::fread(out.data() + old, 1, kStep, file_);
        out.resize(old + got);
        // A short read means end or error, and ferror tells which. A 300 KiB file takes steps of
        // 128, 128 and 44.
        if (got < kStep) return !std::ferror(file_);
    }
}

void XFile::Close() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
}
