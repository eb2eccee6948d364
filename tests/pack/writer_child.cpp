// The writer that test_kill_writer.py kills: when test_pack starts with
// PACK_WRITER_CHILD_ROOT set, it writes entries into a database pack and a
// loose-file pack under that root until it is killed, instead of running tests.
// Content of (file i, version v) is "<path>|<v>|" and then a pattern, long
// enough that kills land inside writes; the test recomputes it to check what
// survived.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "resource/RealPathInfo.h"
#include "resource/pack/RawFilePack.h"
#include "resource/pack/SqliteFilePack.h"
#include "util/Md5.h"

namespace {

constexpr int kFiles = 8;

std::string Content(const std::string& path, int version) {
    std::string bytes = path + "|" + std::to_string(version) + "|";
    size_t length = 1000 + (size_t(version) * 104729 + path.size() * 7919) % 150000;
    bytes.reserve(length);
    while (bytes.size() < length)
        bytes.push_back(char('a' + (bytes.size() * 31 + size_t(version)) % 26));
    return bytes;
}

int HighestVersion(VersionFilePack& pack, size_t& rows) {
    std::map<PathHashInfo, DbFileInfo> local;
    pack.QueryLocalFileInfo(local);
    rows = local.size();
    int highest = 0;
    for (const auto& [hash, row] : local)
        highest = std::max(highest, row.version);
    return highest;
}

[[noreturn]] void RunWriter(const std::string& root) {
    const pid_t parent = getppid();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    SqliteFilePack db("kill", root);
    RawFilePack raw("kill", root, root + "/tmp");
    size_t dbRows = 0, rawRows = 0;
    int version = std::max(HighestVersion(db, dbRows), HighestVersion(raw, rawRows)) + 1;
    std::printf("ready %zu %zu %d\n", dbRows, rawRows, int(db.HasDatabase() && raw.HasDatabase()));
    std::fflush(stdout);
    // Bounded, in case the test that should kill it is gone.
    for (; getppid() == parent && std::chrono::steady_clock::now() < deadline; ++version) {
        for (int i = 0; i < kFiles; ++i) {
            for (VersionFilePack* pack : {static_cast<VersionFilePack*>(&db), static_cast<VersionFilePack*>(&raw)}) {
                std::string path = "/res/kill/" + std::to_string(i) + ".bin";
                std::string bytes = Content(path, version);
                RealPathInfo info;
                MakeRealPathInfo(path, info);
                if (!pack->WriteFile(info, reinterpret_cast<const unsigned char*>(bytes.data()), int(bytes.size()),
                                     version, Md5HexLower(bytes)))
                    std::_Exit(3);
            }
        }
    }
    std::_Exit(0);
}

const bool kWriterChild = [] {
    const char* root = std::getenv("PACK_WRITER_CHILD_ROOT");
    if (root && *root) RunWriter(root);
    return false;
}();

}  // namespace
