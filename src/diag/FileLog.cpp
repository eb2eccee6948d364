/*
 * Writes log batches to a file descriptor and swaps the file for a fresh one once it is full. The
 * constructor clears the path and opens it; each Write then adds to a running size and ends with
 * the rotation check. Nothing here locks, so calls on one object must not overlap.
 */
#include "diag/FileLog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>

namespace {

// Splits "dir/name.ext" into ("dir/name", "ext"); a dot in a directory name is no extension.
void SplitExtension(const std::string& path, std::string* stem, std::string* extension) {
    size_t slash = path.find_last_of('/');
    size_t dot = path.find_last_of('.');
    // In "logs.d/client" the last dot (index 4) lies before the slash (index 6), so the whole path
    // is the stem. In "client.log" there is no slash and the dot splits it.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
        *stem = path;
        extension->clear();
        return;
    }
    *stem = path.substr(0, dot);
    *extension = path.substr(dot + 1);
}

bool FileExists(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

}  // namespace

std::string FileLog::KeepOldName(const std::string& path, unsigned seconds) {
    std::string stem, extension;
    SplitExtension(path, &stem, &extension);
    char name[4096];
    // "client.log" with 1700 seconds gives "client_1700.log". Results over 4095 characters are
    // cut.
    snprintf(name, sizeof(name), "%s_%u%s%s", stem.c_str(), seconds, extension.empty() ? "" : ".",
             extension.c_str());
    return name;
}

std::string FileLog::BackupName(const std::string& path, int n) {
    std::string stem, extension;
    SplitExtension(path, &stem, &extension);
    char name[4096];
    snprintf(name, sizeof(name), "%s_%d.log", stem.c_str(), n);
    return name;
}

FileLog::FileLog(const std::string& path, bool keepOld) : path_(path), keepOld_(keepOld) {
    std::filesystem::path parent = std::filesystem::path(path).parent_path();
    std::error_code ignored;
    // The error_code form does not throw; a directory that could not be made shows up later as a
    // failed open.
    if (!parent.empty()) std::filesystem::create_directories(parent, ignored);
    // The old file must be dealt with before Open, whose O_TRUNC would empty it.
    if (FileExists(path_)) {
        if (keepOld_) {
            std::string aside = KeepOldName(path_, static_cast<unsigned>(time(nullptr)));
            rename(path_.c_str(), aside.c_str());
        } else {
            unlink(path_.c_str());
        }
    }
    Open();
}

FileLog::~FileLog() {
    if (fd_ >= 0) close(fd_);
}

void FileLog::Open() {
    fd_ = open(path_.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    size_ = 0;
}

bool FileLog::CheckWrite(uint64_t nowMs) {
    // 2047 waiting bytes are not yet due, 2048 are. After a due check at 5000 ms, 5999 is too
    // early and 6000 is due. The subtraction is unsigned, so a clock that steps back also counts
    // as due.
    if (pending_ > kDueBytes || nowMs - lastWriteMs_ >= kDueMs) {
        lastWriteMs_ = nowMs;
        return true;
    }
    return false;
}

int FileLog::RenameFile(const char* from, const char* to) { return rename(from, to); }

void FileLog::Write(const char* data, size_t length) {
    if (fd_ < 0) return;
    size_t done = 0;
    while (done < length) {
        ssize_t n = ::write(fd_, data + done, length - done);
        // An interrupted write is retried from the same offset; on another error the rest of the
        // batch is dropped.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    size_ += done;
    written_ = true;
    // Checked only after the whole batch, so rotation does not split it: a file of 1048000 bytes
    // takes 2000 more and rotates at 1050000.
    RotateIfFull();
}

void FileLog::RotateIfFull() {
    if (size_ < kRotateBytes) return;
    // Shift the backups up by one, dropping the oldest; with two that is just backup 1.
    std::string oldest = BackupName(path_, kBackupCount - 1);
    if (FileExists(oldest)) unlink(oldest.c_str());
    // Runs from the highest number down so no backup overwrites one not yet moved. With a count of
    // 2 it does not run; with 3 it would move backup 1 to 2.
    for (int n = kBackupCount - 2; n >= 1; --n) {
        RenameFile(BackupName(path_, n).c_str(), BackupName(path_, n + 1).c_str());
    }
    // The file stays open until the rename succeeded: reopening the same name
    // after a failed rename would truncate what was just written.
    if (RenameFile(path_.c_str(), BackupName(path_, 1).c_str()) != 0) {
        // errno is saved before later calls can change it. size_ stays above the limit, so the
        // next Write tries the rotation again.
        int error = errno;
        snprintf(renameError_, sizeof(renameError_), "%s: %d", strerror(error), error);
        return;
    }
    renameError_[0] = '\0';
    close(fd_);
    Open();
}
