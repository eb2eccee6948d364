#pragma once
// The single entry point for the bytes of any resource. Callers name a virtual
// path (or a URL), a listener and a priority; requests for one path share one
// read or download. A loader thread reads from the owning pack, download threads
// fetch from the resource server (with retries and MD5 checks) and store into the
// pack, and every completion is delivered on the main thread inside update(),
// within about 8 ms of callbacks per frame.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "app/FrameServices.h"
#include "eng/Ref.h"
#include "resource/HttpRequestInfo.h"
#include "resource/RealPathInfo.h"
#include "resource/ResLoadInfo.h"
#include "resource/service/IResLoader.h"
#include "resource/service/IResourceLoadListner.h"

class BaseFilePack;

// One file of the update flow's difference list, kept for the flow by path.
struct DiffSourceInfo {
    int32_t priority = 0;
    int32_t size = 0;
    std::string path;
    std::string md5;
};

class ResService : public eng::Ref, public IResourceService, public IResLoader {
public:
    // mode is kept for the callers that pass it; no behaviour depends on it.
    // A second live instance logs the singleton assertion.
    explicit ResService(int mode = 1);
    ~ResService() override;

    // The single instance, created (not started) on first use.
    static ResService* sharedResService();
    // The live instance, or null; never creates one.
    static ResService* Existing();

    // Roots. Each turns "\\" into "/" and drops one trailing "/".
    void SetGameRootPath(const std::string& path) override;
    void SetGameTempRootPath(const std::string& path) override;
    void SetRemoteUrlPath(const std::string& url);
    std::string GetGameRootPath() const;
    std::string GetGameTempRootPath() const;
    std::string GetRemoteUrlPath() const;

    // Registers a pack over roots ("|"-separated; empty items dropped, the rest
    // normalized and trimmed). True when added; false when a pack of that name
    // existed, which then only reloads its remote version list.
    bool AddRawFilePack(const std::string& roots, const std::string& name);
    bool AddSqliteFilePack(const std::string& roots, const std::string& name);
    bool AddDevelopFilePack(const std::string& roots, const std::string& name);

    // The file behind a virtual path: joined to the game root, or for paths with
    // "/%tmp%/" the remainder joined to the temp root.
    std::string GetAbsolutePath(const std::string& path) const;
    // Whether the pack that owns path holds the file (a row and content in a
    // database pack; a file under the root or in the application package for a
    // loose-file pack): the pack a local load reads from has it.
    bool IsFileExist(const std::string& path);

    // The largest file ReadFileNow hands out.
    static constexpr uint32_t kMaxReadBytes = 64u << 20;
    // What ReadFileNow found.
    enum class ReadNowResult { kRead, kNoPack, kNotRead, kTooLarge };
    // Reads path on the calling thread exactly as the loader thread's local
    // load does (the owning pack; a copy the version list calls outdated is
    // refused while the fallback threads run; "xml" and "layout" files are
    // inflated). kRead leaves the bytes in out (release them with
    // MemTool::FreeResLoadInfo); any other result leaves no data.
    ReadNowResult ReadFileNow(const std::string& path, ResLoadInfo& out);
    // The normalized path with its hashes; a path too long for the record gives
    // a zeroed record (empty path).
    static RealPathInfo GetRealPathInfo(const std::string& path);
    // The first pack in name order that owns the path; null when none does.
    // Packs live as long as the service.
    BaseFilePack* FindExpectFilePack(const RealPathInfo& info);
    // The pack registered under name, or null.
    BaseFilePack* GetFilePack(const std::string& name);

    // Remote and local version of path in its owning pack (0 when unknown);
    // false when no pack owns it.
    bool QueryFileVersion(const std::string& path, int& remote, int& local);
    // The same in the named pack; false when there is no such pack.
    bool QueryVersionInfo(const std::string& pack_name, const std::string& path, int& remote, int& local);
    // Writes the local version row of path in the named pack with an empty MD5.
    bool UpdateVersionInfo(const std::string& pack_name, const std::string& path, int& version, int& unused);
    // The listed files of the named pack whose local copy is missing or of
    // another version; false when the pack is unknown or its list cannot be read.
    bool CheckNeedUpdateFiles(const std::string& pack_name, std::vector<RealPathInfo>& out);
    // The paths that must be fetched: not listed remotely, listed with version
    // 0, or with a local version that differs.
    void BathEnsureFileList(const std::set<std::string>& paths, std::vector<std::string>& out);
    void BathEnsureFileList2(const std::vector<std::string>& paths, std::vector<std::string>& out);
    // The registered packs whose files were lost with their database and not
    // yet fetched again, by name; the update compares against the whole
    // remote list while there are any.
    std::vector<std::string> PacksAwaitingRefill();
    // After an update that brought every listed file: those packs are whole again.
    void RefillsDone();

    // Requests (main thread). Kind 0 local load or kind 2 pack resource with
    // server fallback; a non-empty md5 (32 hex digits) must match a download.
    // Joins a pending request for the same path. The request id; 0 for a path
    // that is null or does not fit, an md5 of another form or another kind (the
    // listener is then freed in the next update, with no OperationCompleted).
    uint64_t RequestAsyncLoad(const char* path, IResourceLoadListner* listener, unsigned short priority,
                              ResRequestType type, ResHttpRetryType retry, std::string md5) override;
    // A plain HTTP request (kind 1), or with save set a download stored at
    // save_path under the game root (kind 3; without a URL the path is fetched
    // from the resource server). Never joins another request. 0, the listener
    // freed in the next update, for a missing URL, a save path of 256 bytes or
    // more, or an md5 of another form.
    uint64_t AsyncHttpRequest(const HttpRequestInfo& info, IResourceLoadListner* listener, bool save,
                              const char* save_path, bool unused, ResHttpRetryType retry, std::string md5);
    void AbortAsyncLoad(uint64_t id) override;

    // Threads. Start() runs the loader thread; Stop() frees every pending caller
    // (Free() only) and stops all threads.
    void Start();
    void Stop();
    void StartHttpThread(int count);
    void StopHttpThread();
    void StartHttpProprityThread(int count) override;
    void StopHttpProprityThread();
    // Enables the first count download threads and disables the rest.
    void ReSetHttpThreadNums(int count) override;
    bool IsHttpThreadRunning() const;
    bool IsHttpProprityThreadRunning() const;
    // Forgets every pack's fired version information and the difference sources.
    void StopResourceLoad();

    // Download statistics, in bytes and bytes per millisecond.
    void NotifyForDownSizeChange(int64_t bytes);
    void ResetCalculateData();
    double GetCurrentSpeed() const;
    double GetGloablSpeed() const;
    uint64_t GetCurrentDownSize() const;

    // The update flow's difference sources, keyed by path.
    void AddDiffSouceInfo(const DiffSourceInfo& info);
    bool GetDiffSouceInfo(const std::string& path, DiffSourceInfo& out) const;
    void DiffentSourceInfoClean();

    // Delivers completions on the main thread (once per frame).
    void update(float dt) override;
    // True while a listener's OperationCompleted runs.
    bool IsInCallback() const;
    // Requests not yet delivered (tests, statistics).
    size_t PendingRequestCount() const;

private:
    struct Impl;
    Impl* impl_;
};
