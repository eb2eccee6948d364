/*
 * Copies package files to the same relative path under the resource root. Both entry points strip
 * leading slashes and check what the source is before they create anything, and every single file
 * goes through CopyOne, which holds the overwrite rule.
 */
#include "AssetExport.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Package paths are relative; a leading slash or "./" still names the same entry.
std::string Relative(const std::string& path) {
    size_t start = 0;
    while (start < path.size() && path[start] == '/') ++start;
    // "/ui/a.png" becomes "ui/a.png". With the slash left on, the path operator / would drop the
    // assets folder and use the absolute path alone.
    return path.substr(start);
}

bool CopyOne(const fs::path& source, const fs::path& target, bool overwrite) {
    std::error_code ec;
    if (fs::exists(target, ec) && !overwrite) return true;
    // The result is not tested here: copy_file sets ec again and fails if the parent is missing.
    fs::create_directories(target.parent_path(), ec);
    auto options = overwrite ? fs::copy_options::overwrite_existing : fs::copy_options::skip_existing;
    fs::copy_file(source, target, options, ec);
    return !ec;
}

}  // namespace

bool ExportAssetFile(const std::string& assets, const std::string& root, const std::string& relative,
                     bool overwrite) {
    if (assets.empty()) return false;
    std::string rel = Relative(relative);
    fs::path source = fs::path(assets) / rel;
    std::error_code ec;
    if (rel.empty() || !fs::is_regular_file(source, ec)) return false;
    return CopyOne(source, fs::path(root) / rel, overwrite);
}

bool ExportAssetDirectory(const std::string& assets, const std::string& root,
                          const std::string& relative, bool overwrite) {
    if (assets.empty()) return false;
    std::string rel = Relative(relative);
    fs::path source = fs::path(assets) / rel;
    std::error_code ec;
    if (!fs::is_directory(source, ec)) return false;
    fs::path target = fs::path(root) / rel;
    fs::create_directories(target, ec);
    bool ok = true;
    for (fs::recursive_directory_iterator it(source, ec), end; !ec && it != end; it.increment(ec)) {
        // For source "ui", the entry "ui/a/b.png" lands at target/"a/b.png".
        fs::path inner = target / fs::relative(it->path(), source);
        std::error_code kind;
        if (it->is_directory(kind)) {
            fs::create_directories(inner, kind);
        } else if (it->is_regular_file(kind)) {
            // CopyOne stands left of && so that one failed file does not stop the rest from being
            // copied.
            ok = CopyOne(it->path(), inner, overwrite) && ok;
        }
    }
    return ok && !ec;
}
