/*
 * Loads and saves the publishing history as tab-separated text. Loading checks each line and
 * rejects the whole file at the first bad one, because the next version number is derived from it.
 * Saving writes a second file and renames it into place.
 */
#include "PublishState.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

namespace respublish {
namespace {

const char kHeader[] = "respublish-state 1";

// Keeps empty fields, so a line with n tabs gives n + 1 fields and the result has at least one,
// which makes fields[0] valid in LoadState.
std::vector<std::string> SplitTabs(const std::string& line) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos) return fields;
        start = tab + 1;
    }
}

// Accepts only a whole decimal number between low and high, both included; out is written on
// success alone.
bool ParseInt(const std::string& text, long long low, long long high, long long& out) {
    if (text.empty()) return false;
    // strtoll sets errno on overflow but does not clear it on success, so an older error would
    // look like a bad number.
    errno = 0;
    char* end = nullptr;
    long long value = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || value < low || value > high) return false;
    out = value;
    return true;
}

}  // namespace

std::string StateFilePath(const std::string& published) { return published + "/respublish.state"; }

bool LoadState(const std::string& path, PublishState& out) {
    out = PublishState();
    std::ifstream in(path);
    if (!in) {
        // Only a missing file may count as an empty history. Treating an unreadable one the same
        // way would start again at version 1.
        if (errno == ENOENT) return true;
        std::fprintf(stderr, "respublish: cannot read %s: %s\n", path.c_str(), std::strerror(errno));
        return false;
    }
    std::string line;
    int number = 0;
    // Returns false so that a caller can report the line and leave in one statement.
    auto bad = [&](const char* why) {
        std::fprintf(stderr, "respublish: %s:%d: %s\n", path.c_str(), number, why);
        return false;
    };
    bool versionSeen = false;
    while (std::getline(in, line)) {
        ++number;
        if (number == 1) {
            if (line != kHeader) return bad("not a respublish state file");
            continue;
        }
        if (line.empty()) continue;
        std::vector<std::string> fields = SplitTabs(line);
        long long value = 0, size = 0;
        if (fields[0] == "version" && fields.size() == 2) {
            // The upper limit is the largest 32-bit signed value, so the conversion to int below
            // loses nothing.
            if (!ParseInt(fields[1], 1, 0x7FFFFFFF, value)) return bad("bad version");
            out.version = int(value);
            versionSeen = true;
        } else if (fields[0] == "file" && fields.size() == 5) {
            if (fields[1].empty() || fields[1][0] != '/') return bad("bad path");
            if (!ParseInt(fields[2], 1, 0x7FFFFFFF, value)) return bad("bad file version");
            if (fields[3].size() != 32) return bad("bad md5");
            if (!ParseInt(fields[4], 0, 0x7FFFFFFF, size)) return bad("bad size");
            out.files[fields[1]] = PublishedFile{int(value), fields[3], size};
        } else {
            return bad("unknown line");
        }
    }
    if (number == 0) return bad("empty file");
    if (!versionSeen) return bad("no version line");
    // Publish takes a version equal to next as a sign of change. With a history at 4, a file
    // marked 5 would look changed in the next run although its bytes are the same.
    for (const auto& [vpath, file] : out.files)
        if (file.version > out.version) return bad(("a file newer than the history: " + vpath).c_str());
    return true;
}

bool SaveState(const std::string& path, const PublishState& state) {
    std::ostringstream text;
    text << kHeader << "\n" << "version\t" << state.version << "\n";
    // Paths need no escaping, because ReadContent refuses tabs and line breaks. The map keeps them
    // sorted, so equal states give equal text.
    for (const auto& [vpath, file] : state.files)
        text << "file\t" << vpath << "\t" << file.version << "\t" << file.md5 << "\t" << file.size << "\n";
    const std::string part = path + ".part";
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        out << text.str();
        // Flushing brings out a write error, such as a full disk, before the check; the enclosing
        // block then closes the file ahead of the rename.
        out.flush();
        if (!out) {
            std::fprintf(stderr, "respublish: cannot write %s\n", part.c_str());
            return false;
        }
    }
    if (std::rename(part.c_str(), path.c_str()) != 0) {
        std::fprintf(stderr, "respublish: cannot replace %s: %s\n", path.c_str(), std::strerror(errno));
        return false;
    }
    return true;
}

}  // namespace respublish
