#pragma once
// Shared by the pack and pack-database tests: a temporary game root, a captured
// client log, version list files built byte by byte from the file layout, and
// small helpers around request buffers.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "diag/LogRepeats.h"
#include "diag/Log.h"
#include "diag/LogModule.h"
#include "resource/MemTool.h"
#include "resource/PathTool.h"
#include "resource/RealPathInfo.h"
#include "resource/ResLoadInfo.h"

namespace packtest {

namespace fs = std::filesystem;

// A fresh directory, removed with everything in it.
class TempDir {
public:
    TempDir() {
        char pattern[] = "/tmp/pack_test_XXXXXX";
        const char* made = mkdtemp(pattern);
        path_ = made ? made : "";
    }
    ~TempDir() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& rel) const { return path_ + "/" + rel; }

private:
    std::string path_;
};

inline std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// The client log of one test, written to its own directory and read back whole.
class LogCapture {
public:
    LogCapture() {
        EXPECT_TRUE(module_.Init());
        CCOpenLog(&module_, dir_.path().c_str());
    }
    ~LogCapture() { Close(); }
    // Closes the log and returns its lines.
    std::vector<std::string> Lines() {
        Close();
        std::vector<std::string> lines;
        std::istringstream text(ReadBytes(dir_ / "client.log"));
        for (std::string line; std::getline(text, line);)
            lines.push_back(line);
        return ExpandLogRepeats(lines);
    }
    // How many lines contain every one of the pieces.
    size_t Count(std::initializer_list<std::string> pieces) {
        size_t n = 0;
        for (const std::string& line : Lines()) {
            bool all = true;
            for (const std::string& piece : pieces)
                all = all && line.find(piece) != std::string::npos;
            n += all;
        }
        return n;
    }

private:
    void Close() {
        if (closed_) return;
        CCCloseLog();
        module_.Release();
        closed_ = true;
    }
    TempDir dir_;
    LogModule module_;
    bool closed_ = false;
};

// One record of a version list file as a producer writes it.
struct WvfRecord {
    uint32_t hash0, hash1, hash2;
    int32_t version;
    std::string name;  // only written when the list has names
};

// Little-endian 32-bit value appended to bytes.
inline void PutU32(std::string& bytes, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes.push_back(char(value >> (8 * i)));
}

// A version list file: "WVF" magic in 72 bytes, count, has_names, the records and,
// when hasNames, one 256-byte zero-padded name per record. countField overrides the
// count written in the header (the records written stay as given).
inline std::string BuildWvf(const std::vector<WvfRecord>& records, bool hasNames,
                            std::optional<int32_t> countField = std::nullopt,
                            const std::string& magic = std::string("WVF\0", 4)) {
    std::string bytes = magic;
    bytes.resize(72, '\0');
    PutU32(bytes, uint32_t(countField.value_or(int32_t(records.size()))));
    PutU32(bytes, hasNames ? 1 : 0);
    for (const WvfRecord& r : records) {
        PutU32(bytes, r.hash0);
        PutU32(bytes, r.hash1);
        PutU32(bytes, r.hash2);
        PutU32(bytes, uint32_t(r.version));
    }
    if (hasNames)
        for (const WvfRecord& r : records) {
            std::string name = r.name;
            name.resize(256, '\0');
            bytes += name;
        }
    return bytes;
}

// A record for path (hashed as the client names it) at version.
inline WvfRecord Record(const std::string& path, int32_t version) {
    PathHashInfo hash = PathTool::GetPathHashInfo(path);
    return {hash.hash0, hash.hash1, hash.hash2, version, path};
}

inline RealPathInfo Info(const std::string& path) {
    RealPathInfo info;
    EXPECT_TRUE(MakeRealPathInfo(path, info)) << path;
    return info;
}

// The bytes of a read result, its buffer freed; "<result N>" for a failed read.
inline std::string Take(ResLoadInfo info) {
    std::string bytes = info.result == RES_LOAD_SUCCESS
                            ? std::string(reinterpret_cast<const char*>(info.data), info.len)
                            : "<result " + std::to_string(info.result) + ">";
    EXPECT_TRUE(info.len == 0 || info.data[info.len] == 0) << "request buffers end in a zero byte";
    MemTool::FreeResLoadInfo(info);
    return bytes;
}

inline const unsigned char* Bytes(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }

}  // namespace packtest
