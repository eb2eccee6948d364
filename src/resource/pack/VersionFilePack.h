#pragma once
// A pack that keeps the local version of every file in a pack database and
// compares it with the remote version table read from its version list file.
#include <cstdint>
#include <string>

#include "resource/pack/BaseFilePack.h"
#include "resource/pack/LocalVersionCache.h"
#include "resource/pack/PackDb.h"
#include "resource/pack/RemoteVersionTable.h"

class VersionFilePack : public BaseFilePack {
public:
    // Opens (or creates) the version database at dbPath and loads the remote
    // versions from wvfPath. A database that cannot be opened leaves a pack that
    // finds nothing and stores nothing.
    VersionFilePack(std::string name, const std::string& dbPath, std::string wvfPath, int32_t dataType);
    ~VersionFilePack() override;

    bool IsFileInPack(const std::string& path) override;
    void QueryVersionInfo(const RealPathInfo& info, bool& has_local, int& local_version, std::string& md5,
                          bool& has_remote, int& remote_version, bool& try_remote) override;
    // Stores the content (WriteImpl), then the version row. A database pack does
    // both in one transaction under the connection's lock; a loose-file pack
    // writes the row only after the file is in place. False when either fails.
    bool WriteFile(const RealPathInfo& info, const unsigned char* data, int len, int version,
                   std::string md5) override;
    bool CheckNeedUpdateFiles(std::vector<RealPathInfo>& out) override;
    // Reloads the remote versions; a missing or invalid list keeps the old ones.
    void RefreshRemoteVersionInfo() override;
    void QueryVersionInfo(const RealPathInfo& info, bool& has_remote, int& remote_version) override;
    void QueryLocalFileInfo(std::map<PathHashInfo, DbFileInfo>& out) override;
    bool UpdateFileVersionInfo(const RealPathInfo& info, int version, std::string md5) override;

    // Hooks around a write; no kind needs them.
    virtual void PreWriteHandle() {}
    // Stores the content of one file.
    virtual bool WriteImpl(const RealPathInfo& info, const unsigned char* data, int len) = 0;
    virtual void AfterWriteHandle() {}

    // Whether the version database is open.
    bool HasDatabase() const { return db_ != nullptr; }
    // Whether this pack's files were lost with its database (set aside, or cut
    // to nothing) and have not all come back yet. Kept across launches in a
    // marker file beside the database, dbPath + ".refill", until RefillDone.
    bool AwaitsRefill() const { return awaits_refill_; }
    // Called once an update has brought every listed file back.
    void RefillDone();
    const std::string& VersionListPath() const { return wvf_path_; }

protected:
    // Loads the version list at wvfPath into the remote tables; false (tables
    // unchanged) when it is missing or invalid.
    bool InitRemoteVersionReader(const std::string& wvfPath);
    DbFileInfo MakeRow(const RealPathInfo& info, int version, const std::string& md5) const;
    // Stores a version row and mirrors it; call with the database lock held.
    bool StoreRow(const DbFileInfo& row);

    // Lock order: the database lock before the pack lock (lock_).
    PackDbHandle db_;
    LocalVersionCache local_;    // mirrors file_info; guarded by db_->Lock()
    RemoteVersionTable remote_;  // guarded by lock_
    std::string wvf_path_;
    int32_t data_type_;

private:
    // Notes (and keeps noting, launch after launch) a database that lost its rows.
    void CheckRefill(const std::string& dbPath, bool lostFiles);

    std::string refill_marker_;
    bool awaits_refill_ = false;
};
