/*
 * Prints a table of the package's entries, decoding each one because the MD5 is taken over its
 * plain bytes. A row appears only once its entry has decoded, so a failure ends the list after the
 * rows before it.
 */
#include <cstdio>

#include "Commands.h"
#include "resource/PathTool.h"
#include "util/Md5.h"

namespace pakbuild {

int List(const Options& options) {
    if (options.args.size() != 1) {
        std::fprintf(stderr, "pakbuild: list needs PAK (see --help)\n");
        return kUsage;
    }
    std::vector<unsigned char> bytes;
    package::ParsedPackage parsed;
    if (!LoadPackage(options.args[0], options.key, bytes, parsed)) return kBadInput;
    std::vector<unsigned char> plain;
    for (const package::ScriptFileHeader& entry : parsed.records) {
        if (!DecodeEntry(options.args[0], bytes, parsed, entry, options.key, plain)) return kBadInput;
        // The hashes come from the normalized path, while the first column shows the path as
        // stored.
        PathHashInfo hash = PathTool::GetPathHashInfo(PathTool::NormalizePath(entry.path));
        std::string md5 =
            Md5HexLower(std::string_view(reinterpret_cast<const char*>(plain.data()), plain.size()));
        std::printf("%s\t%u\t%u\t%u\t%08x\t%08x\t%08x\t%s\n", entry.path.c_str(), entry.offset,
                    entry.stored_size, entry.plain_size, hash.hash0, hash.hash1, hash.hash2, md5.c_str());
    }
    return kOk;
}

}  // namespace pakbuild
