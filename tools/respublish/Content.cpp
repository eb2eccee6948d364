/*
 * Turns the content folder into the list of files to serve. Each path passes a chain of checks
 * (owner, characters, generated names, length, hash clashes) before its file is read, compressed
 * if its extension asks for it, hashed and given a priority. A refused file does not stop the
 * loop, so one run reports the problems of the whole folder. Versions stay 0 here, because they
 * depend on the history that Publish holds.
 */
#include "Content.h"

#include <cstdio>
#include <map>

#include "ContentTree.h"
#include "resource/DataDeflate.h"
#include "resource/PathTool.h"
#include "resource/RealPathInfo.h"
#include "resource/pack/PackPathGuard.h"
#include "util/Md5.h"

namespace respublish {
namespace {

// The client inflates these after every read, by their exact extension.
bool StoredCompressed(const std::string& vpath) {
    const std::string ext = PathTool::GetFileExtName(vpath);
    return ext == "xml" || ext == "layout";
}

// Deflates into a buffer of the worst-case size and then cuts it to the length really used. On
// failure out keeps its old value.
bool Compress(const std::string& plain, std::string& out) {
    std::string packed(DataDeflate::Bound(plain.size()), '\0');
    int64_t n = DataDeflate::Deflate(packed.data(), packed.size(), plain.data(), plain.size());
    if (n < 0) return false;
    packed.resize(size_t(n));
    out.swap(packed);
    return true;
}

// The longest matching prefix decides; files no prefix names are required (0).
int PriorityOf(const std::string& vpath, const std::vector<std::pair<std::string, int>>& priorities) {
    int priority = 0;
    size_t longest = 0;
    for (const auto& [prefix, value] : priorities) {
        // The >= lets the later of two equal prefixes win, and lets an empty prefix set the value
        // for paths that nothing longer matches.
        if (vpath.compare(0, prefix.size(), prefix) == 0 && prefix.size() >= longest) {
            longest = prefix.size();
            priority = value;
        }
    }
    return priority;
}

// Paths travel in URLs and in the tab-separated history unescaped.
bool FetchablePath(const std::string& vpath) {
    for (unsigned char c : vpath)
        if (c <= 0x20 || c == 0x7F || c == '%' || c == '?' || c == '#') return false;
    return !HasParentComponent(vpath);
}

}  // namespace

bool IsGeneratedListPath(const std::string& vpath) {
    if (vpath == PackListPath("version")) return true;
    for (const PackSpec& pack : PackTable())
        if (vpath == PackListPath(pack.name)) return true;
    const std::string dir = "/version/remote/";
    // The length test demands a name before the extension: 3_1.zip counts as a difference list, a
    // bare .zip does not.
    if (vpath.compare(0, dir.size(), dir) == 0 && vpath.size() > dir.size() + 4 &&
        vpath.compare(vpath.size() - 4, 4, ".zip") == 0)
        return true;  // difference lists
    return false;
}

bool ReadContent(const PublishOptions& options, std::vector<ServedFile>& out) {
    std::vector<packtool::ContentFile> files;
    if (!packtool::CollectContent(options.content, "", files)) return false;
    std::map<PathHashInfo, std::string> seen;
    bool ok = true;
    for (const packtool::ContentFile& file : files) {
        ServedFile served;
        served.vpath = file.vpath;
        served.pack = OwnerOf(file.vpath);
        auto refuse = [&](const char* why) {
            std::fprintf(stderr, "respublish: %s (%s): %s\n", file.file.c_str(), file.vpath.c_str(), why);
            ok = false;
        };
        if (!served.pack) {
            refuse("no pack owns this path (roots: /scriptspak, /assets/..., /extensions, /map, /platform, /res, "
                   "/version/remote)");
            continue;
        }
        if (!FetchablePath(file.vpath)) {
            refuse("blanks, control characters, '%', '?', '#' and \"..\" cannot be fetched");
            continue;
        }
        if (IsGeneratedListPath(file.vpath)) {
            refuse("this version list or difference list is written by respublish");
            continue;
        }
        RealPathInfo info;
        if (!MakeRealPathInfo(file.vpath, info)) {
            refuse("path too long");
            continue;
        }
        // Version list entries carry these hashes, so two paths sharing them could not be told
        // apart by hash; the map remembers the earlier path for the message.
        auto [other, fresh] = seen.emplace(info.hash, file.vpath);
        if (!fresh) {
            refuse(("same hashes as " + other->second).c_str());
            continue;
        }
        std::string bytes;
        if (!packtool::ReadWholeFile(file.file, bytes)) {
            ok = false;
            continue;
        }
        if (StoredCompressed(file.vpath)) {
            if (!Compress(bytes, served.bytes)) {
                refuse("cannot compress");
                continue;
            }
        } else {
            served.bytes.swap(bytes);
        }
        // The MD5 covers the bytes after compression, since those are what the history records and
        // later runs compare.
        served.md5 = Md5HexLower(served.bytes);
        served.priority = PriorityOf(file.vpath, options.priorities);
        out.push_back(std::move(served));
    }
    return ok;
}

}  // namespace respublish
