/*
 * Holds the loading and decoding that list and extract share. LoadPackage must succeed first,
 * since DecodeEntry finds an entry's data through the parsed offsets in the same bytes.
 */
#include <cstdio>

#include "Commands.h"
#include "resource/XFile.h"
#include "script/package/PackageCodec.h"

namespace pakbuild {

bool LoadPackage(const std::string& path, uint32_t key, std::vector<unsigned char>& bytes,
                 package::ParsedPackage& parsed) {
    XFile file;
    if (!file.Open(path, "rb") || !file.ReadAll(bytes)) {
        std::fprintf(stderr, "pakbuild: cannot read %s\n", path.c_str());
        return false;
    }
    std::string error;
    if (!package::ParsePackage(bytes.data(), bytes.size(), key, parsed, error)) {
        // A package under another key is the likely cause; the bytes alone cannot tell.
        const bool undecodable = error.find("does not decode") != std::string::npos;
        // The hint depends on the wording of the parser's message; if that phrase changes, it no
        // longer appears.
        std::fprintf(stderr, "pakbuild: %s: %s%s\n", path.c_str(), error.c_str(), undecodable ? " (wrong key?)" : "");
        return false;
    }
    return true;
}

bool DecodeEntry(const std::string& path, const std::vector<unsigned char>& bytes, const package::ParsedPackage& parsed,
                 const package::ScriptFileHeader& entry, uint32_t key, std::vector<unsigned char>& plain) {
    plain.resize(entry.plain_size);
    // data() of an empty vector may be null, so an entry with no plain bytes passes the address of
    // this byte with a length of 0.
    unsigned char none = 0;
    // Offsets count from the start of the data area: data_offset 100 and offset 20 mean byte 120
    // of the file.
    const unsigned char* stored = bytes.data() + parsed.data_offset + entry.offset;
    if (!package::DecodeBlock(stored, entry.stored_size, key, plain.empty() ? &none : plain.data(),
                              plain.size())) {
        std::fprintf(stderr, "pakbuild: %s: entry %s does not decode (wrong key?)\n", path.c_str(), entry.path.c_str());
        return false;
    }
    return true;
}

}  // namespace pakbuild
