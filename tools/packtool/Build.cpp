// build-db and build-raw: content directory -> pack + named version list.
#include <cstdio>
#include <map>
#include <memory>

#include "Commands.h"
#include "ContentTree.h"
#include "VersionListWriter.h"
#include "resource/PathTool.h"
#include "resource/RealPathInfo.h"
#include "resource/pack/PackFiles.h"
#include "resource/pack/RawFilePack.h"
#include "resource/pack/SqliteFilePack.h"
#include "util/Md5.h"

namespace packtool {
namespace {

// A pack is rebuilt from scratch, so rows of files no longer present do not linger.
bool RemoveDatabase(const std::string& db) {
    // SQLite in WAL mode keeps a -wal and a -shm file beside the database. They go too, because an
    // old log must not be applied to the new file. A missing file is no failure.
    for (const char* suffix : {"", "-wal", "-shm"}) {
        std::string file = db + suffix;
        if (PathTool::IsFileExsit(file) && !PathTool::DeleteFile(file)) {
            std::fprintf(stderr, "packtool: cannot remove %s\n", file.c_str());
            return false;
        }
    }
    return true;
}

// The content is collected before the old database is removed, so an unusable content directory
// leaves the existing pack as it was. The three args are read without a count check; main has
// required exactly three.
int BuildPack(const Options& options, bool database) {
    const std::string& name = options.args[0];
    const std::string& contentDir = options.args[1];
    const std::string& gameRoot = options.args[2];
    std::vector<ContentFile> files;
    if (!CollectContent(contentDir, options.prefix, files)) return kBad;

    const std::string dbPath = database ? SqlitePackDbPath(gameRoot, name) : RawPackDbPath(gameRoot, name);
    if (!RemoveDatabase(dbPath)) return kBad;
    std::unique_ptr<VersionFilePack> pack;
    if (database)
        pack = std::make_unique<SqliteFilePack>(name, gameRoot);
    else
        pack = std::make_unique<RawFilePack>(name, gameRoot, "");
    // A constructor returns no status, so the pack is asked whether its database could be opened
    // before anything is stored.
    if (!pack->HasDatabase()) {
        std::fprintf(stderr, "packtool: cannot create %s\n", dbPath.c_str());
        return kBad;
    }

    std::vector<VersionListEntry> entries;
    // Maps each hash triple to the first path that had it. Packs are looked up by hash, so two
    // paths with equal hashes could not be told apart and the build stops.
    std::map<PathHashInfo, std::string> seen;
    for (const ContentFile& content : files) {
        RealPathInfo info;
        std::string bytes;
        if (!MakeRealPathInfo(content.vpath, info) || !ReadWholeFile(content.file, bytes)) return kBad;
        auto [other, fresh] = seen.emplace(info.hash, content.vpath);
        if (!fresh) {
            std::fprintf(stderr, "packtool: %s and %s have the same hashes\n", other->second.c_str(),
                         content.vpath.c_str());
            return kBad;
        }
        // The length cast below keeps its value because ReadWholeFile refuses files above INT_MAX
        // bytes.
        const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
        if (!pack->WriteFile(info, data, int(bytes.size()), options.version, Md5HexLower(bytes))) {
            std::fprintf(stderr, "packtool: cannot store %s as %s\n", content.file.c_str(), content.vpath.c_str());
            return kBad;
        }
        entries.push_back({content.vpath, info.hash, options.version});
    }
    // The pack object is destroyed before the list is written. The list comes last, so a build
    // that stopped at some file writes no new one.
    pack.reset();
    if (!WriteVersionList(PackVersionListPath(gameRoot, name), std::move(entries))) return kBad;
    return kOk;
}

}  // namespace

int BuildDb(const Options& options) { return BuildPack(options, true); }

int BuildRaw(const Options& options) { return BuildPack(options, false); }

}  // namespace packtool
