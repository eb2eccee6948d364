#pragma once
// The file target: appends batches to one file and keeps one backup when the
// file reaches 1 MiB ("client.log" -> "client_1.log").
#include <cstdint>
#include <string>

#include "diag/LogTarget.h"

class FileLog : public ILogImpl {
public:
    static constexpr uint64_t kRotateBytes = 1048576;
    // Backups 1 .. kBackupCount - 1 are kept.
    static constexpr int kBackupCount = 2;
    static constexpr size_t kDueBytes = 2047;
    static constexpr uint64_t kDueMs = 1000;

    // Creates the parent directory, moves an existing file aside (keepOld) or
    // deletes it, then opens an empty file. An unopened file drops every write.
    FileLog(const std::string& path, bool keepOld);
    ~FileLog() override;

    const char* GetTarget() const override { return path_.c_str(); }
    void Write(const char* data, size_t length) override;
    // Due when more than 2047 bytes wait or 1000 ms passed since the last due check.
    bool CheckWrite(uint64_t nowMs) override;

    bool IsOpen() const { return fd_ >= 0; }
    bool HasWritten() const { return written_; }
    // "<error text>: <errno>" of the last failed rename; empty when none failed.
    const char* LastRenameError() const { return renameError_; }

    // "<path without extension>_<seconds>.<extension>" (no dot without an extension).
    static std::string KeepOldName(const std::string& path, unsigned seconds);
    // "<path without extension>_<n>.log".
    static std::string BackupName(const std::string& path, int n);

protected:
    // The rename used by rotation; returns 0 on success like rename(2).
    virtual int RenameFile(const char* from, const char* to);

private:
    void Open();
    void RotateIfFull();

    std::string path_;
    int fd_ = -1;
    bool keepOld_ = false;
    uint64_t lastWriteMs_ = 0;
    bool written_ = false;
    uint64_t size_ = 0;
    char renameError_[160] = {};
};
