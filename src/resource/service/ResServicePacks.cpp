// Roots, pack registration and lookup, and the version queries of the update flow.
#include <cstring>

#include "diag/Log.h"
#include "resource/PathTool.h"
#include "resource/pack/DevelopFilePack.h"
#include "resource/pack/RawFilePack.h"
#include "resource/pack/SqliteFilePack.h"
#include "resource/service/ResService.h"
#include "resource/service/ResServiceImpl.h"

namespace {

constexpr const char* kTempMarker = "/%tmp%/";

// Items separated by "|": empty ones dropped first (a trailing "|" adds no
// root), the rest normalized without a trailing "/".
std::vector<std::string> SplitRoots(const std::string& roots) {
    std::vector<std::string> out;
    size_t start = 0;
    // The "<=" allows one last round at the very end: for "a|" it starts at 2, yields an empty
    // item that is dropped, then start becomes 3 and the loop ends.
    while (start <= roots.size()) {
        size_t end = roots.find('|', start);
        if (end == std::string::npos) end = roots.size();
        std::string item = roots.substr(start, end - start);
        // Strips blanks at the end only; leading ones are still there when the item is normalized.
        while (!item.empty() && (item.back() == ' ' || item.back() == '\t' || item.back() == '\r'))
            item.pop_back();
        if (item.find_first_not_of(" \t\r") != std::string::npos) {
            std::string root = PathTool::NormalizePath(item);
            // A root that is just "/" keeps its slash, as dropping it would leave nothing.
            if (root.size() > 1 && root.back() == '/') root.pop_back();
            if (!root.empty()) out.push_back(root);
        }
        start = end + 1;
    }
    return out;
}

struct PackVersions {
    bool has_local = false;
    int local = 0;
    std::string md5;
    bool has_remote = false;
    int remote = 0;
    bool try_remote = false;
};

// Starts from a fresh record, so whatever the pack leaves unset reads as version 0 or false.
PackVersions QueryPack(BaseFilePack& pack, const RealPathInfo& info) {
    PackVersions v;
    pack.QueryVersionInfo(info, v.has_local, v.local, v.md5, v.has_remote, v.remote, v.try_remote);
    return v;
}

}  // namespace

void ResService::SetGameRootPath(const std::string& path) {
    // Worker threads read the roots through the ResStepHost methods while the main program may
    // replace them, so each access takes this lock and the getters return copies.
    std::lock_guard<std::mutex> lock(impl_->roots_lock);
    impl_->game_root = PathTool::NormalieWorkPath(path);
}

void ResService::SetGameTempRootPath(const std::string& path) {
    std::lock_guard<std::mutex> lock(impl_->roots_lock);
    impl_->temp_root = PathTool::NormalieWorkPath(path);
}

void ResService::SetRemoteUrlPath(const std::string& url) {
    std::lock_guard<std::mutex> lock(impl_->roots_lock);
    impl_->remote_url = PathTool::NormalieWorkPath(url);
}

std::string ResService::GetGameRootPath() const {
    std::lock_guard<std::mutex> lock(impl_->roots_lock);
    return impl_->game_root;
}

std::string ResService::GetGameTempRootPath() const {
    std::lock_guard<std::mutex> lock(impl_->roots_lock);
    return impl_->temp_root;
}

std::string ResService::GetRemoteUrlPath() const {
    std::lock_guard<std::mutex> lock(impl_->roots_lock);
    return impl_->remote_url;
}

std::string ResService::Impl::GameRootPath() {
    return owner->GetGameRootPath();
}

std::string ResService::Impl::RemoteUrlPath() {
    return owner->GetRemoteUrlPath();
}

// Looks the name up twice: once before building the pack, and again on insertion, because the lock
// is released while the pack is built and another thread may register the same name meanwhile.
bool ResService::Impl::AddPack(PackKind kind, const std::string& roots, const std::string& name) {
    {
        // An existing pack keeps its database open; building a second one over
        // the same files only to destroy it would be wasted work.
        MutexLock lock(pack_lock);
        auto existing = packs.find(name);
        if (existing != packs.end()) {
            // The kind and roots of this call are ignored; the pack keeps those it was registered
            // with. The refresh runs under pack_lock, so path lookups on other threads wait for
            // it.
            existing->second->RefreshRemoteVersionInfo();
            return false;
        }
    }
    // The roots are read once, here. Setting a root later does not update packs that are already
    // registered, so set the roots before adding packs.
    const std::string root = GameRootPath();
    const std::string temp = owner->GetGameTempRootPath();
    std::unique_ptr<BaseFilePack> pack;
    switch (kind) {
        case PackKind::kRaw: pack = std::make_unique<RawFilePack>(name, root, temp); break;
        case PackKind::kSqlite: pack = std::make_unique<SqliteFilePack>(name, root); break;
        case PackKind::kDevelop: pack = std::make_unique<DevelopFilePack>(name, root, temp); break;
    }
    // Must come before the insertion: once in the map, the pack can be asked by a loader thread
    // which paths it owns.
    pack->SetVirtualRootPathList(SplitRoots(roots));
    MutexLock lock(pack_lock);
    auto [it, added] = packs.emplace(name, std::move(pack));
    // Another thread was first: its pack stays and is refreshed, and the one built here is
    // destroyed.
    if (!added) it->second->RefreshRemoteVersionInfo();
    return added;
}

bool ResService::AddRawFilePack(const std::string& roots, const std::string& name) {
    return impl_->AddPack(Impl::PackKind::kRaw, roots, name);
}

bool ResService::AddSqliteFilePack(const std::string& roots, const std::string& name) {
    return impl_->AddPack(Impl::PackKind::kSqlite, roots, name);
}

bool ResService::AddDevelopFilePack(const std::string& roots, const std::string& name) {
    return impl_->AddPack(Impl::PackKind::kDevelop, roots, name);
}

std::string ResService::GetAbsolutePath(const std::string& path) const {
    // The marker may stand anywhere, and all before it is dropped: "res/%tmp%/a/b.png" gives
    // "a/b.png" below the temp root. A path starting with "%tmp%/" lacks the leading slash and
    // goes to the game root.
    const size_t marker = path.find(kTempMarker);
    if (marker != std::string::npos)
        return PathTool::CombinePath(GetGameTempRootPath(), path.substr(marker + std::strlen(kTempMarker)));
    return PathTool::CombinePath(GetGameRootPath(), path);
}

RealPathInfo ResService::GetRealPathInfo(const std::string& path) {
    RealPathInfo info;
    // The outcome shows only in the record, so callers recognise a path that did not fit by its
    // empty path field.
    MakeRealPathInfo(path, info);
    return info;
}

BaseFilePack* ResService::FindExpectFilePack(const RealPathInfo& info) {
    return impl_->FindExpectFilePack(info);
}

// Called from the main thread and the workers. The pointer is used after the lock is released,
// which works because the map owns packs through unique_ptr and adding another pack does not move
// them.
BaseFilePack* ResService::Impl::FindExpectFilePack(const RealPathInfo& info) {
    if (info.path[0] == '\0') return nullptr;
    const std::string path(info.path);
    MutexLock lock(pack_lock);
    // The map is sorted by name, so where roots overlap the name decides: "base" is asked before
    // "patch", whichever was added first.
    for (auto& [name, pack] : packs)
        if (pack->IsFileInPack(path)) return pack.get();
    return nullptr;
}

BaseFilePack* ResService::GetFilePack(const std::string& name) {
    MutexLock lock(impl_->pack_lock);
    auto it = impl_->packs.find(name);
    return it == impl_->packs.end() ? nullptr : it->second.get();
}

bool ResService::QueryFileVersion(const std::string& path, int& remote, int& local) {
    // Cleared first, so a caller that ignores the false return still reads both versions as
    // unknown.
    remote = 0;
    local = 0;
    const RealPathInfo info = GetRealPathInfo(path);
    BaseFilePack* pack = FindExpectFilePack(info);
    if (!pack) return false;
    const PackVersions v = QueryPack(*pack, info);
    remote = v.remote;
    local = v.local;
    return true;
}

// Asks the named pack directly, without checking that the path lies below its roots;
// QueryFileVersion searches for the owner instead.
bool ResService::QueryVersionInfo(const std::string& pack_name, const std::string& path, int& remote, int& local) {
    remote = 0;
    local = 0;
    BaseFilePack* pack = GetFilePack(pack_name);
    if (!pack) return false;
    const PackVersions v = QueryPack(*pack, GetRealPathInfo(path));
    remote = v.remote;
    local = v.local;
    return true;
}

bool ResService::UpdateVersionInfo(const std::string& pack_name, const std::string& path, int& version, int&) {
    BaseFilePack* pack = GetFilePack(pack_name);
    const RealPathInfo info = GetRealPathInfo(path);
    // A path too long for the record comes back empty and is refused here, so no version row is
    // requested for an empty path.
    if (!pack || info.path[0] == '\0') return false;
    return pack->UpdateFileVersionInfo(info, version, "");
}

bool ResService::CheckNeedUpdateFiles(const std::string& pack_name, std::vector<RealPathInfo>& out) {
    BaseFilePack* pack = GetFilePack(pack_name);
    if (!pack) return false;
    // False can also come from the pack itself, so it does not tell an unknown name from a list
    // that could not be read.
    return pack->CheckNeedUpdateFiles(out);
}

namespace {

// Not listed remotely, listed with version 0, or a local copy of another version.
bool MustFetch(ResService& service, const std::string& path) {
    const RealPathInfo info = ResService::GetRealPathInfo(path);
    BaseFilePack* pack = service.FindExpectFilePack(info);
    // With no owning pack there is no version to compare, so the path counts as one to fetch.
    if (!pack) return true;
    const PackVersions v = QueryPack(*pack, info);
    // Any difference counts, not just an older copy: with remote 7, a local version of 0 (no known
    // copy), 6 or 8 gives true, and only 7 gives false.
    return !v.has_remote || v.remote == 0 || v.local != v.remote;
}

}  // namespace

// Appends to out without clearing it. The set yields each path once, in sorted order.
void ResService::BathEnsureFileList(const std::set<std::string>& paths, std::vector<std::string>& out) {
    for (const std::string& path : paths)
        if (MustFetch(*this, path)) out.push_back(path);
}

// Keeps the caller's order, and a path given twice is checked and appended twice.
void ResService::BathEnsureFileList2(const std::vector<std::string>& paths, std::vector<std::string>& out) {
    for (const std::string& path : paths)
        if (MustFetch(*this, path)) out.push_back(path);
}

void ResService::StopResourceLoad() {
    {
        // The inner block releases the pack lock before the difference sources are cleared. The
        // packs stay registered; only their fired version information is dropped.
        MutexLock lock(impl_->pack_lock);
        for (auto& [name, pack] : impl_->packs)
            pack->CleanFireVersionInfo();
    }
    DiffentSourceInfoClean();
}
