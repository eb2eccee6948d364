/*
 * Unpacks a package in two passes: the first turns every stored path into a target and refuses the
 * package on a bad or repeated one, the second decodes and writes. targets[i] belongs to
 * parsed.records[i], so both must keep the same order.
 */
#include <cstdio>
#include <set>

#include "Commands.h"
#include "resource/PathTool.h"

namespace pakbuild {
namespace {

// The entry's path below the output directory, or false when it would leave it.
bool RelativeOutputPath(const std::string& stored, const std::string& prefix, std::string& rel) {
    rel = stored;
    // The slash is part of the comparison: with prefix "scripts", "scripts/ui/a.lua" becomes
    // "ui/a.lua" but "scripts2/a.lua" stays whole.
    if (!prefix.empty() && rel.compare(0, prefix.size() + 1, prefix + "/") == 0)
        rel.erase(0, prefix.size() + 1);
    // Tested after the prefix is gone, so "scripts//a.lua", now "/a.lua", is refused as well.
    if (rel.empty() || rel.front() == '/' || rel.front() == '\\') return false;
    std::vector<std::string> parts = PathTool::BreakPaths(rel);
    if (parts.empty()) return false;
    for (const std::string& part : parts)
        if (part == "..") return false;
    rel = PathTool::GeneratePathFromStrVec(parts);
    return true;
}

}  // namespace

int Extract(const Options& options) {
    if (options.args.size() != 2) {
        std::fprintf(stderr, "pakbuild: extract needs PAK and DIR (see --help)\n");
        return kUsage;
    }
    std::vector<unsigned char> bytes;
    package::ParsedPackage parsed;
    if (!LoadPackage(options.args[0], options.key, bytes, parsed)) return kBadInput;
    // Every path is checked before anything is written.
    std::vector<std::string> targets;
    std::set<std::string> seen;
    for (const package::ScriptFileHeader& entry : parsed.records) {
        std::string rel;
        if (!RelativeOutputPath(entry.path, options.prefix, rel)) {
            std::fprintf(stderr, "pakbuild: entry %s would leave the output directory\n", entry.path.c_str());
            return kBadInput;
        }
        // Compared without the prefix: "scripts/a.lua" and "a.lua" would both land in "a.lua", and
        // the second would overwrite the first.
        if (!seen.insert(rel).second) {
            std::fprintf(stderr, "pakbuild: entry %s is stored twice\n", entry.path.c_str());
            return kBadInput;
        }
        targets.push_back(options.args[1] + "/" + rel);
    }
    std::vector<unsigned char> plain;
    for (size_t i = 0; i < parsed.records.size(); ++i) {
        // An entry that fails here ends the command, but files already written stay.
        if (!DecodeEntry(options.args[0], bytes, parsed, parsed.records[i], options.key, plain)) return kBadInput;
        if (!PathTool::SaveDataToFile(targets[i], plain.data(), plain.size())) {
            std::fprintf(stderr, "pakbuild: cannot write %s\n", targets[i].c_str());
            return kBadInput;
        }
    }
    return kOk;
}

}  // namespace pakbuild
