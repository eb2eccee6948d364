/*
 * Keeps a pack's local versions in a database with an in-memory mirror and compares them with a
 * remote table read from a version list. The constructor opens the database, settles the refill
 * state, fills the mirror, then reads the list. Writes reach the database first and the mirror
 * after, so version lookups need no query. The connection's lock guards the mirror, the pack's own
 * mutex the remote table.
 */
#include "resource/pack/VersionFilePack.h"

#include <cctype>
#include <cstdio>

#include "diag/Log.h"
#include "resource/PathTool.h"
#include "resource/pack/RemoteVersionReader.h"
#include "resource/pack/Sqlite3Tool.h"

namespace {

// A stored digest is 32 lower-case hex digits or nothing.
std::string CanonicalMd5(const std::string& md5, const char* path) {
    // Returns ahead of the length test, which would log a missing digest as malformed.
    if (md5.empty()) return md5;
    std::string out = md5;
    bool hex = out.size() == 32;
    for (char& c : out) {
        c = char(std::tolower(static_cast<unsigned char>(c)));
        hex = hex && std::isxdigit(static_cast<unsigned char>(c));
    }
    if (hex) return out;
    CCLog(3, "pack row of %s: md5 [%s] is not 32 hex digits; stored empty", path, md5.c_str());
    return {};
}

}  // namespace

VersionFilePack::VersionFilePack(std::string name, const std::string& dbPath, std::string wvfPath, int32_t dataType)
    : BaseFilePack(std::move(name)), wvf_path_(std::move(wvfPath)), data_type_(dataType) {
    bool lostFiles = false;
    db_ = Sqlite3Tool::OpenOrCreateDb(dbPath, &lostFiles);
    // Runs even when the open failed, so a marker from an earlier launch still counts.
    CheckRefill(dbPath, lostFiles);
    if (db_) {
        std::lock_guard<std::recursive_mutex> lock(db_->Lock());
        local_.Load(Sqlite3Tool::CacheFileList(*db_));
    }
    InitRemoteVersionReader(wvf_path_);
}

VersionFilePack::~VersionFilePack() { Sqlite3Tool::CloseDb(db_); }

void VersionFilePack::CheckRefill(const std::string& dbPath, bool lostFiles) {
    refill_marker_ = dbPath + ".refill";
    if (lostFiles && !PathTool::SaveDataToFile(refill_marker_, reinterpret_cast<const unsigned char*>("1"), 1))
        CCLog(1, "pack %s: cannot write %s", name_.c_str(), refill_marker_.c_str());
    // Set for this run even if the marker could not be written; a marker from an earlier launch
    // sets it although lostFiles is false.
    awaits_refill_ = lostFiles || PathTool::IsFileExsit(refill_marker_);
    if (awaits_refill_)
        CCLog(2, "pack %s: its files are missing, lost with its database; the next update fetches them again",
              name_.c_str());
}

void VersionFilePack::RefillDone() {
    if (!awaits_refill_) return;
    awaits_refill_ = false;
    std::remove(refill_marker_.c_str());
    CCLog(2, "pack %s: its files are back", name_.c_str());
}

bool VersionFilePack::IsFileInPack(const std::string& path) { return MatchesRoot(path); }

void VersionFilePack::QueryVersionInfo(const RealPathInfo& info, bool& has_local, int& local_version,
                                       std::string& md5, bool& has_remote, int& remote_version, bool& try_remote) {
    // Cleared first because the overload called below leaves its outputs untouched when the file
    // is not listed.
    has_local = has_remote = try_remote = false;
    local_version = remote_version = 0;
    md5.clear();
    if (db_) {
        std::lock_guard<std::recursive_mutex> lock(db_->Lock());
        has_local = local_.Find(info.hash, local_version);
    }
    QueryVersionInfo(info, has_remote, remote_version);
    try_remote = true;
}

DbFileInfo VersionFilePack::MakeRow(const RealPathInfo& info, int version, const std::string& md5) const {
    DbFileInfo row;
    row.SetHash(info.hash);
    row.version = version;
    row.file_name = info.path;
    row.file_md5 = CanonicalMd5(md5, info.path);
    row.data_type = data_type_;
    return row;
}

bool VersionFilePack::StoreRow(const DbFileInfo& row) {
    if (!Sqlite3Tool::UpdateFileVersionInfo(*db_, row)) return false;
    local_.Set(row.Hash(), row.version);
    return true;
}

bool VersionFilePack::WriteFile(const RealPathInfo& info, const unsigned char* data, int len, int version,
                                std::string md5) {
    PreWriteHandle();
    if (!db_) return false;
    const DbFileInfo row = MakeRow(info, version, md5);
    if (data_type_ == PACK_DATA_DATABASE) {
        // Content and row commit together; the lock keeps other threads' statements out.
        std::lock_guard<std::recursive_mutex> lock(db_->Lock());
        if (!Sqlite3Tool::BeginTransition(*db_)) return false;
        // The first failure skips the later steps, and a failed commit is rolled back too.
        if (!WriteImpl(info, data, len) || !Sqlite3Tool::UpdateFileVersionInfo(*db_, row) ||
            !Sqlite3Tool::CommitTransition(*db_)) {
            Sqlite3Tool::RollbackTransition(*db_);
            return false;
        }
        // Moved only after the commit; any earlier, and a rollback would leave the mirror naming a
        // version the database does not hold.
        local_.Set(row.Hash(), row.version);
    } else {
        if (!WriteImpl(info, data, len)) return false;
        // Should this fail, the old row stays and the file counts as outdated.
        std::lock_guard<std::recursive_mutex> lock(db_->Lock());
        if (!StoreRow(row)) return false;
    }
    AfterWriteHandle();
    return true;
}

bool VersionFilePack::CheckNeedUpdateFiles(std::vector<RealPathInfo>& out) {
    std::unique_lock<std::recursive_mutex> dbLock;
    if (db_) dbLock = std::unique_lock<std::recursive_mutex>(db_->Lock());
    std::lock_guard<std::mutex> lock(lock_);
    // False means there is nothing to compare with; true with nothing added means no listed file
    // differs.
    if (remote_.Named().empty()) return false;
    for (const auto& [hash, remote] : remote_.Named()) {
        int local = 0;
        // Any difference counts, not just a newer remote: local 5 against remote 3 is listed, and
        // so is a file with no local row even at remote version 0. Entries are appended to what
        // out already holds.
        if (!local_.Find(hash, local) || local != remote.version) out.push_back(remote);
    }
    return true;
}

bool VersionFilePack::InitRemoteVersionReader(const std::string& wvfPath) {
    RemoteVersionReader reader(wvfPath);
    RemoteVersionTable loaded;
    // The list is parsed into a separate table before the lock is taken, so lookups wait only for
    // the swap. Being declared before the lock, loaded destroys the old table after the lock is
    // released.
    if (!loaded.Fill(reader)) return false;
    std::lock_guard<std::mutex> lock(lock_);
    remote_.Swap(loaded);
    return true;
}

void VersionFilePack::RefreshRemoteVersionInfo() { InitRemoteVersionReader(wvf_path_); }

void VersionFilePack::QueryVersionInfo(const RealPathInfo& info, bool& has_remote, int& remote_version) {
    std::lock_guard<std::mutex> lock(lock_);
    int version = 0;
    if (!remote_.Lookup(info, version)) return;
    has_remote = true;
    remote_version = version;
}

void VersionFilePack::QueryLocalFileInfo(std::map<PathHashInfo, DbFileInfo>& out) {
    if (!db_) return;
    for (DbFileInfo& row : Sqlite3Tool::CacheFileList(*db_))
        out.emplace(row.Hash(), std::move(row));
}

bool VersionFilePack::UpdateFileVersionInfo(const RealPathInfo& info, int version, std::string md5) {
    if (!db_) return false;
    std::lock_guard<std::recursive_mutex> lock(db_->Lock());
    return StoreRow(MakeRow(info, version, md5));
}
