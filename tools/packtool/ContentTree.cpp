/*
 * Turns a content directory into a sorted list of disk files with their pack paths, and reads
 * single files into memory. Both functions report failure by printing a message that begins with
 * g_programName and returning false, so callers need only stop.
 */
#include "ContentTree.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "resource/PathTool.h"

namespace fs = std::filesystem;

namespace packtool {

const char* g_programName = "packtool";

// Entries are appended, and the final sort covers whatever out already held. After a failure out
// may hold part of the files.
bool CollectContent(const std::string& dir, const std::string& prefix, std::vector<ContentFile>& out) {
    std::error_code error;
    if (!fs::is_directory(dir, error)) {
        std::fprintf(stderr, "%s: %s is not a directory\n", g_programName, dir.c_str());
        return false;
    }
    fs::recursive_directory_iterator walk(dir, error), end;
    for (; !error && walk != end; walk.increment(error)) {
        if (!walk->is_regular_file(error)) continue;
        std::string rel = fs::relative(walk->path(), dir, error).generic_string();
        // With prefix "data" and the file "ui/a.png" below dir, "data/ui/a.png" is normalized. An
        // empty result is taken to mean too long.
        std::string vpath = PathTool::NormalizePath(prefix + "/" + rel);
        if (vpath.empty()) {
            std::fprintf(stderr, "%s: %s: its pack path would be longer than %zu bytes\n", g_programName,
                         walk->path().c_str(), PathTool::kMaxPathLength);
            return false;
        }
        out.push_back({walk->path().string(), vpath});
    }
    // A failed walk leaves the loop just as a finished one does; only error tells them apart.
    if (error) {
        std::fprintf(stderr, "%s: cannot walk %s: %s\n", g_programName, dir.c_str(), error.message().c_str());
        return false;
    }
    std::sort(out.begin(), out.end(), [](const ContentFile& a, const ContentFile& b) { return a.vpath < b.vpath; });
    return true;
}

bool ReadWholeFile(const std::string& file, std::string& bytes) {
    std::ifstream in(file, std::ios::binary);
    if (in) bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (!in && !in.eof()) {
        std::fprintf(stderr, "%s: cannot read %s\n", g_programName, file.c_str());
        return false;
    }
    // Sizes are handled as int further on, as in WriteLooseFile, so INT_MAX bytes is the most that
    // passes.
    if (bytes.size() > size_t(INT_MAX)) {
        std::fprintf(stderr, "%s: %s is too big for a pack\n", g_programName, file.c_str());
        return false;
    }
    return true;
}

}  // namespace packtool
