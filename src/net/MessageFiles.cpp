/*
 * Copies a file from the send directory into the message being written, and turns a file field of
 * the received message into a new file in the save directory. The settings are file-level
 * variables, read when a transfer runs. Both transfers check size and room first and touch the
 * shared read or write position last, so a refusal leaves the message as it was.
 */
#include "net/MessageFiles.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "app/AppBase.h"
#include "diag/Log.h"
#include "eng/Application.h"
#include "eng/Clock.h"
#include "net/MessageBuffers.h"

namespace {

std::string g_saveDirectory;
std::string g_saveFormat = "tmp";
char g_nextFileName[32] = "temp";
std::string g_sendDirectory;
bool g_sendDirectorySet = false;

// An empty directory must give the bare name: with a slash added, "a.tmp" would become "/a.tmp",
// at the root instead of in the working directory.
std::string JoinPath(const std::string& directory, const std::string& name) {
    if (directory.empty()) return name;
    if (directory.back() == '/') return directory + name;
    return directory + "/" + name;
}

// Creates parents first: "a/b/c" makes "a/", "a/b/" and "a/b/c". The results of mkdir are ignored
// because existing levels fail too; a missing directory shows up when a file is opened in it.
void MakeDirectories(const std::string& path) {
    std::string partial;
    for (size_t i = 0; i < path.size(); ++i) {
        partial += path[i];
        if ((path[i] == '/' && i > 0) || i + 1 == path.size()) mkdir(partial.c_str(), 0755);
    }
}

bool Exists(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

// Lowest byte first, so the loop starts at the last one: bytes 01 02 00 00 give 0x0201, or 513.
// The caller must have checked that four bytes are there.
uint32_t ReadSizeField(int32_t at) {
    uint32_t size = 0;
    for (int i = 3; i >= 0; --i) size = size << 8 | static_cast<uint8_t>(g_read_msg[at + i]);
    return size;
}

}  // namespace

void SetFileSavePath(const std::string& directory) {
    if (!directory.empty()) MakeDirectories(directory);
    g_saveDirectory = directory;
}

const std::string& GetFileSavePath() { return g_saveDirectory; }

void SetFileSaveFormate(const std::string& extension) { g_saveFormat = extension; }

const std::string& GetFileSaveFormate() { return g_saveFormat; }

void SetNextFileName(const std::string& name) {
    snprintf(g_nextFileName, sizeof g_nextFileName, "%s", name.c_str());
}

const char* GetNextFileName() { return g_nextFileName; }

void SetFileSendDirectory(const std::string& directory) {
    g_sendDirectory = directory;
    g_sendDirectorySet = true;
}

std::string GetFileSendDirectory() {
    // The flag, not an empty string, marks the unset state, so setting "" really selects the
    // working directory.
    if (g_sendDirectorySet) return g_sendDirectory;
    if (auto* app = dynamic_cast<AppBase*>(eng::Application::sharedApplication())) return app->GetCachePath();
    return {};
}

bool WriteFileField(const char* name) {
    if (name == nullptr) return false;
    std::string path = JoinPath(GetFileSendDirectory(), name);
    FILE* file = fopen(path.c_str(), "rb");
    if (file == nullptr) return false;
    std::vector<char> bytes;
    char chunk[4096];
    size_t got;
    bool tooBig = false;
    while ((got = fread(chunk, 1, sizeof chunk, file)) > 0) {
        bytes.insert(bytes.end(), chunk, chunk + got);
        // Tested after each chunk so that a huge file is not read whole: twelve full chunks make
        // 49152 bytes, one over the limit.
        if (bytes.size() > static_cast<size_t>(kMaxWriteFileBytes)) {
            tooBig = true;
            break;
        }
    }
    bool readError = ferror(file) != 0;
    fclose(file);
    if (tooBig) {
        CCLog(1, "assertion failed:(%s) %s", "iLen < sizeof(szBuf)", "Write File To Msg Error, File Len Too Big");
        CCLog(4, "Write File To Tcp Failed filename %s len %d", name, static_cast<int>(bytes.size()));
        return false;
    }
    if (readError) return false;
    uint32_t size = static_cast<uint32_t>(bytes.size());
    // Size field and content must fit together before either is written, or the message could end
    // up with a size but no bytes.
    if (static_cast<int64_t>(size) + 4 > static_cast<int64_t>(MAX_MSG_LENGTH) - g_cur_write_length) return false;
    WriteField(FieldKind::Uint, size);
    WriteBytes(bytes.data(), size);
    return true;
}

bool ReadFileField(std::string* name) {
    if (!ReadFits(4)) return false;
    uint32_t size = ReadSizeField(g_cur_read_length);
    if (size > static_cast<uint32_t>(kMaxReadFileBytes)) {
        CCLog(1, "assertion failed:(%s) %s", "iLenFile < MAX_MSG_LENGTH", "Read FileLen From Msg Error, File Len Too Big");
        return false;
    }
    if (!ReadFits(4 + static_cast<int64_t>(size))) return false;

    // The frame clock repeats within a frame; a counter keeps two files apart.
    int now = static_cast<int>(eng::Clock::get().nowMicros() / 1000);
    snprintf(g_nextFileName, sizeof g_nextFileName, "file_%i", now);
    std::string shortName = std::string(g_nextFileName) + "." + g_saveFormat;
    std::string path = JoinPath(g_saveDirectory, shortName);
    // With "file_5.tmp" taken, "file_5_1.tmp" is tried, then "file_5_2.tmp".
    for (unsigned counter = 1; Exists(path); ++counter) {
        snprintf(g_nextFileName, sizeof g_nextFileName, "file_%i_%u", now, counter);
        shortName = std::string(g_nextFileName) + "." + g_saveFormat;
        path = JoinPath(g_saveDirectory, shortName);
    }

    FILE* file = fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    const char* bytes = g_read_msg + g_cur_read_length + 4;
    bool written = size == 0 || fwrite(bytes, 1, size, file) == size;
    // fclose runs even after a short write, and its result counts because buffered bytes may fail
    // only when flushed.
    written = fclose(file) == 0 && written;
    if (!written) {
        unlink(path.c_str());
        return false;
    }
    g_cur_read_length += 4 + static_cast<int32_t>(size);
    *name = shortName;
    return true;
}
