/*
 * Turns the content tree into the next published version by comparing each file's MD5 with the
 * history of earlier runs. Publish drives everything: it reads content and history, gives each
 * file a version, writes changed files, then pack lists, difference lists, the version list and
 * the configuration script. The new history builds up in a second PublishState, which WriteList
 * also fills, and is saved last. Steps stop at the first failure, and their order matters because
 * later files name earlier ones.
 */
#include "Publish.h"

#include <cstdio>
#include <filesystem>
#include <map>

#include "Content.h"
#include "ContentTree.h"
#include "Package.h"
#include "PublishState.h"
#include "ServerAnswers.h"
#include "VersionListWriter.h"
#include "resource/RealPathInfo.h"
#include "resource/pack/LooseFileIo.h"
#include "update/DiffList.h"
#include "util/Md5.h"

namespace fs = std::filesystem;

namespace respublish {
namespace {

// published and vpath are joined as they stand, so published must have no trailing slash and vpath
// must begin with one.
bool WriteServed(const std::string& published, const std::string& vpath, const void* data, size_t len) {
    if (!WriteLooseFile(published + vpath, static_cast<const unsigned char*>(data), int(len), 1)) {
        std::fprintf(stderr, "respublish: cannot write %s%s\n", published.c_str(), vpath.c_str());
        return false;
    }
    return true;
}

bool WriteServed(const std::string& published, const std::string& vpath, const std::string& bytes) {
    return WriteServed(published, vpath, bytes.data(), bytes.size());
}

// The version a generated file keeps: its old one while its bytes stay the same.
int VersionFor(const PublishState& old, const std::string& vpath, const std::string& md5, int next) {
    // A path the history lacks gets next, just like one whose MD5 differs. With next 5, a file
    // last changed in 2 keeps 2 while its bytes match, and otherwise gets 5.
    auto it = old.files.find(vpath);
    return it != old.files.end() && it->second.md5 == md5 ? it->second.version : next;
}

// Writes a named version list and records it in the new history.
bool WriteList(const PublishOptions& options, const PublishState& old, const std::string& vpath,
               std::vector<packtool::VersionListEntry> entries, int next, int forcedVersion, PublishState& now,
               std::vector<ServedFile>& lists) {
    // The list is written first and read back, so the MD5, size and bytes recorded are those of
    // the file on disk. A forcedVersion of 0 lets the MD5 comparison choose the version.
    const std::string file = options.published + vpath;
    if (!packtool::WriteVersionList(file, std::move(entries))) return false;
    ServedFile list;
    list.vpath = vpath;
    list.pack = OwnerOf(vpath);
    if (!packtool::ReadWholeFile(file, list.bytes)) return false;
    list.md5 = Md5HexLower(list.bytes);
    list.version = forcedVersion ? forcedVersion : VersionFor(old, vpath, list.md5, next);
    now.files[vpath] = PublishedFile{list.version, list.md5, (long long)list.bytes.size()};
    lists.push_back(std::move(list));
    return true;
}

// The hash comes from MakeRealPathInfo; the caller supplies only the path and version.
packtool::VersionListEntry EntryOf(const std::string& vpath, int version) {
    RealPathInfo info;
    MakeRealPathInfo(vpath, info);
    return {vpath, info.hash, version};
}

// Writes one difference list per earlier version, holding what changed after it. With remote 3, a
// file of version 2 is listed for local 0 and 1 but not for 2. Files of the version pack are left
// out.
bool WriteDiffLists(const PublishOptions& options, const std::vector<ServedFile>& files, int remote) {
    for (int local = 0; local < remote; ++local) {
        std::vector<LoadingFileInfo> records;
        for (const ServedFile& file : files) {
            if (file.pack->name == kVersionPack || file.version <= local) continue;
            records.push_back({file.priority, int32_t(file.bytes.size()), file.vpath, file.md5});
        }
        const std::string name = DiffListName(remote, local);
        // Swaps the four-character ending, so "3_1.zip" becomes "3_1_v2.zip". The reply below
        // names only the layout 1 file.
        const std::string v2 = name.substr(0, name.size() - 4) + "_v2.zip";
        for (int layout : {1, 2}) {
            std::vector<unsigned char> bytes = DiffList::Encode(records, layout, options.diffKey);
            // Empty output counts as failure, so Encode has to return bytes even for no records,
            // which happens when a run only removes files.
            if (bytes.empty()) {
                std::fprintf(stderr, "respublish: cannot encode the difference list %s\n", name.c_str());
                return false;
            }
            if (!WriteServed(options.published, "/version/remote/" + (layout == 1 ? name : v2), bytes.data(),
                             bytes.size()))
                return false;
        }
        if (!WriteServed(options.published, DiffNameReplyPath(remote, local), DiffNameReply(name))) return false;
    }
    return true;
}

// The version lists as published, for a package of an unchanged version.
bool ReadPublishedLists(const PublishOptions& options, const PublishState& old, std::vector<ServedFile>& out) {
    for (const PackSpec& pack : PackTable()) {
        ServedFile list;
        list.vpath = PackListPath(pack.name);
        list.pack = OwnerOf(list.vpath);
        auto known = old.files.find(list.vpath);
        if (known == old.files.end() || !packtool::ReadWholeFile(options.published + list.vpath, list.bytes)) {
            std::fprintf(stderr, "respublish: %s%s is missing; publish again\n", options.published.c_str(),
                         list.vpath.c_str());
            return false;
        }
        // The MD5 is computed from the bytes just read, while the version comes from the history,
        // since no new one is made.
        list.md5 = Md5HexLower(list.bytes);
        list.version = known->second.version;
        out.push_back(std::move(list));
    }
    return true;
}

// Also called when nothing changed, because the base URL and settings can differ between runs
// without any content changing.
bool WriteConfig(const PublishOptions& options, int version) {
    return WriteServed(options.published, std::string("/") + kConfigScript,
                       ConfigScript(options.baseUrl, version, options.settings));
}

}  // namespace

int Publish(const PublishOptions& options) {
    // The content first: a run refused for its input leaves no folder behind.
    std::vector<ServedFile> files;
    if (!ReadContent(options, files)) return kBad;
    std::error_code error;
    fs::create_directories(options.published, error);
    // The folder test decides, not the error from creating it, so a folder that already exists is
    // fine.
    if (!fs::is_directory(options.published, error)) {
        std::fprintf(stderr, "respublish: cannot create %s\n", options.published.c_str());
        return kBad;
    }
    PublishState old;
    const std::string statePath = StateFilePath(options.published);
    if (!LoadState(statePath, old)) return kBad;

    const int next = old.version + 1;
    PublishState now;
    now.version = next;
    std::vector<std::string> changed;
    for (ServedFile& file : files) {
        file.version = VersionFor(old, file.vpath, file.md5, next);
        // Versions in the history are below next, so equality with next marks exactly the new and
        // changed files.
        if (file.version == next) changed.push_back(file.vpath);
        now.files[file.vpath] = PublishedFile{file.version, file.md5, (long long)file.bytes.size()};
    }
    size_t removed = 0;
    // Generated lists are in the old history but not yet in now, as WriteList adds them later.
    // Without the exclusion they would count as removed and each run would make a new version.
    for (const auto& [vpath, file] : old.files)
        if (!now.files.count(vpath) && !IsGeneratedListPath(vpath)) ++removed;

    // The version test lets a first run with an empty content folder still make version 1.
    if (old.version > 0 && changed.empty() && removed == 0) {
        if (!WriteConfig(options, old.version)) return kBad;
        // ReadPublishedLists must run first: it appends the version lists to files, which
        // WritePackage expects to be complete.
        if (!options.packageDir.empty() && (!ReadPublishedLists(options, old, files) || !WritePackage(options, files)))
            return kBad;
        std::printf("respublish: nothing changed since version %d\n", old.version);
        return kOk;
    }

    for (const ServedFile& file : files)
        if (file.version == next && !WriteServed(options.published, file.vpath, file.bytes)) return kBad;

    // The packs' own lists, then the version list naming them (and itself).
    std::vector<ServedFile> lists;
    // Collects the entries of the version list: pack lists, then the version pack's content files,
    // then the list itself.
    std::vector<packtool::VersionListEntry> overall;
    for (const PackSpec& pack : PackTable()) {
        if (pack.name == kVersionPack) continue;
        std::vector<packtool::VersionListEntry> entries;
        // Compares addresses, so file.pack must point into the table PackTable() returns, not at a
        // copy.
        for (const ServedFile& file : files)
            if (file.pack == &pack) entries.push_back(EntryOf(file.vpath, file.version));
        if (!WriteList(options, old, PackListPath(pack.name), std::move(entries), next, 0, now, lists)) return kBad;
        overall.push_back(EntryOf(lists.back().vpath, lists.back().version));
    }
    for (const ServedFile& file : files)
        if (file.pack->name == kVersionPack) overall.push_back(EntryOf(file.vpath, file.version));
    // The list contains its own version, so that number must be fixed before its bytes exist. This
    // is why WriteList below gets next as the forced version.
    overall.push_back(EntryOf(PackListPath(kVersionPack), next));

    if (!WriteDiffLists(options, files, next)) return kBad;
    // Last of the served files: a client sees the new version only once everything it names is there.
    if (!WriteList(options, old, PackListPath(kVersionPack), std::move(overall), next, next, now, lists))
        return kBad;
    if (!WriteConfig(options, next)) return kBad;
    // Added only now, so the difference lists saw content files alone; the count printed below
    // subtracts them again.
    files.insert(files.end(), lists.begin(), lists.end());
    if (!options.packageDir.empty() && !WritePackage(options, files)) return kBad;
    // Saved last, so a run that fails earlier leaves the old history. If version 5 fails halfway,
    // the next run still compares with 4 and numbers its changes 5.
    if (!SaveState(statePath, now)) return kBad;

    std::printf("respublish: version %d: %zu changed, %zu removed, %zu listed\n", next, changed.size(), removed,
                files.size() - lists.size());
    for (const std::string& vpath : changed) std::printf("changed %s %d\n", vpath.c_str(), next);
    return kOk;
}

}  // namespace respublish
