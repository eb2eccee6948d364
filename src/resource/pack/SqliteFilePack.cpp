#include "resource/pack/SqliteFilePack.h"

#include "resource/pack/PackFiles.h"
#include "resource/pack/PackStatementRun.h"
#include "resource/pack/Sqlite3Tool.h"

SqliteFilePack::SqliteFilePack(const std::string& name, const std::string& gameRoot)
    : VersionFilePack(name, SqlitePackDbPath(gameRoot, name), PackVersionListPath(gameRoot, name),
                      PACK_DATA_DATABASE) {}

ResLoadInfo SqliteFilePack::ReadFile(const RealPathInfo& info) {
    ResLoadInfo out;
    ResetResLoadInfo(out);
    out.path_info = info;
    out.result = RES_LOAD_NOT_FOUND;
    if (!db_) return out;
    // One lock over the row check and the content, so a write cannot land between them.
    std::lock_guard<std::recursive_mutex> lock(db_->Lock());
    int version = 0;
    // The mirror is asked first, so a hash without a version row costs no query; the version
    // itself is not used.
    if (local_.Find(info.hash, version) && Sqlite3Tool::QueryFileResFromDb(*db_, info.hash, out))
        out.result = RES_LOAD_SUCCESS;
    return out;
}

bool SqliteFilePack::HasFile(const RealPathInfo& info) {
    if (!db_) return false;
    std::lock_guard<std::recursive_mutex> lock(db_->Lock());
    int version = 0;
    if (!local_.Find(info.hash, version)) return false;
    // Stepping to the row reads no column, so the blob stays on disk.
    PackStatementRun run(*db_, PackStatement::kContent);
    return run.Get() && run.BindHash(info.hash) && run.Step() == SQLITE_ROW;
}

bool SqliteFilePack::WriteImpl(const RealPathInfo& info, const unsigned char* data, int len) {
    return db_ && Sqlite3Tool::UpdateFileDataInfo(*db_, info.hash, data, len);
}
