#pragma once
// A pack: owns a set of virtual root prefixes and reads, writes and versions the
// resources below them. The resource service picks the pack for a path and calls
// these from its worker threads and the main thread.
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "resource/PathHashInfo.h"
#include "resource/RealPathInfo.h"
#include "resource/ResLoadInfo.h"
#include "resource/pack/DbFileInfo.h"

class BaseFilePack {
public:
    explicit BaseFilePack(std::string name) : name_(std::move(name)) {}
    virtual ~BaseFilePack() = default;
    BaseFilePack(const BaseFilePack&) = delete;
    BaseFilePack& operator=(const BaseFilePack&) = delete;

    // True when path (normalized, then lower-cased) begins with one of the roots.
    virtual bool IsFileInPack(const std::string& path) = 0;
    // Local and remote version of one file; every output starts false/0.
    virtual void QueryVersionInfo(const RealPathInfo& info, bool& has_local, int& local_version, std::string& md5,
                                  bool& has_remote, int& remote_version, bool& try_remote) = 0;
    // The bytes of one file: result 0 (data, possibly none), 1 cannot be opened, 2 not found.
    virtual ResLoadInfo ReadFile(const RealPathInfo& info) = 0;
    // Whether ReadFile would find the file; this base reads it to know.
    virtual bool HasFile(const RealPathInfo& info);
    // Stores the bytes and, for versioned packs, their version row.
    virtual bool WriteFile(const RealPathInfo& info, const unsigned char* data, int len, int version,
                           std::string md5) = 0;
    // Appends every listed file whose local copy is missing or of another version;
    // false when the version list cannot be enumerated.
    virtual bool CheckNeedUpdateFiles(std::vector<RealPathInfo>& out) = 0;
    // Whether a file missing here may be fetched from the server.
    virtual bool IsNeedTryRemote() { return true; }
    // Reloads the remote version table from the version list file.
    virtual void RefreshRemoteVersionInfo() {}
    // The remote version of one file; outputs untouched when it is not listed.
    virtual void QueryVersionInfo(const RealPathInfo& info, bool& has_remote, int& remote_version) {}
    // Every local version row, keyed by hash; an existing key keeps its value.
    virtual void QueryLocalFileInfo(std::map<PathHashInfo, DbFileInfo>& out) {}
    // Stores the version row of one file without touching its content.
    virtual bool UpdateFileVersionInfo(const RealPathInfo& info, int version, std::string md5) { return false; }
    // Kept for the service's interface; no pack has anything to clean.
    virtual void CleanFireVersionInfo() {}

    // Sets the root prefixes as given (normalized by the caller). They are matched
    // against lower-cased paths, so a root with capitals never matches. Empty items,
    // which would match every path, are dropped.
    void SetVirtualRootPathList(const std::vector<std::string>& roots);
    const std::vector<std::string>& GetVirtualRootPathList() const { return root_list_; }
    const std::string& GetName() const { return name_; }

protected:
    // The root match behind IsFileInPack. A root "/res" also takes "/resfoo/...".
    bool MatchesRoot(std::string_view path) const;

    std::mutex lock_;  // guards what each kind says it guards
    std::vector<std::string> root_list_;
    std::string name_;
};
