/*
 * Builds the starting packs of an application package from files that already have their versions.
 * For each pack in the table it deletes the old database, opens a new one and stores the files
 * whose owner is that pack. The first failure ends the run and leaves the packs finished so far in
 * place.
 */
#include "Package.h"

#include <cstdio>
#include <map>
#include <memory>

#include "resource/PathTool.h"
#include "resource/RealPathInfo.h"
#include "resource/pack/PackFiles.h"
#include "resource/pack/RawFilePack.h"
#include "resource/pack/SqliteFilePack.h"

namespace respublish {
namespace {

// A pack is rebuilt from scratch, so rows of files no longer published do not linger.
bool RemoveDatabase(const std::string& db) {
    // SQLite keeps pending changes in the -wal file beside the database; an old one left there
    // could be applied to the new database.
    for (const char* suffix : {"", "-wal", "-shm"}) {
        std::string file = db + suffix;
        if (PathTool::IsFileExsit(file) && !PathTool::DeleteFile(file)) {
            std::fprintf(stderr, "respublish: cannot remove %s\n", file.c_str());
            return false;
        }
    }
    return true;
}

}  // namespace

bool WritePackage(const PublishOptions& options, const std::vector<ServedFile>& files) {
    const std::string& dir = options.packageDir;
    for (const PackSpec& spec : PackTable()) {
        const std::string db = spec.database ? SqlitePackDbPath(dir, spec.name) : RawPackDbPath(dir, spec.name);
        // The deletion has to come before the pack object is made, because that already opens the
        // database, as the HasDatabase check below shows.
        if (!RemoveDatabase(db)) return false;
        std::unique_ptr<VersionFilePack> pack;
        if (spec.database)
            pack = std::make_unique<SqliteFilePack>(spec.name, dir);
        else
            pack = std::make_unique<RawFilePack>(spec.name, dir, "");
        if (!pack->HasDatabase()) {
            std::fprintf(stderr, "respublish: cannot create %s\n", db.c_str());
            return false;
        }
        for (const ServedFile& file : files) {
            // Comparing addresses works because file.pack points into the same static table that
            // this loop walks.
            if (file.pack != &spec) continue;
            RealPathInfo info;
            MakeRealPathInfo(file.vpath, info);
            const auto* data = reinterpret_cast<const unsigned char*>(file.bytes.data());
            if (!pack->WriteFile(info, data, int(file.bytes.size()), file.version, file.md5)) {
                std::fprintf(stderr, "respublish: cannot store %s in the package\n", file.vpath.c_str());
                return false;
            }
        }
    }
    return true;
}

}  // namespace respublish
