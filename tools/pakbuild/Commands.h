#pragma once
// The three pakbuild commands. Each returns the program's exit code and prints
// its own message on failure.
#include <cstdint>
#include <string>
#include <vector>

#include "script/package/PackageParser.h"

namespace pakbuild {

enum ExitCode { kOk = 0, kBadInput = 1, kUsage = 2 };

struct Options {
    uint32_t key;
    std::string prefix = "scripts";
    std::vector<std::string> args;  // positional arguments after the command
};

// Packs every regular "*.lua" under args[1] into args[0].
int Build(const Options& options);
// Prints one tab-separated line per entry of args[0].
int List(const Options& options);
// Writes every entry of args[0] below args[1].
int Extract(const Options& options);

// Reads and validates a package file; prints the reason and returns false when it is bad.
bool LoadPackage(const std::string& path, uint32_t key, std::vector<unsigned char>& bytes,
                 package::ParsedPackage& parsed);
// Decodes one entry of the package loaded from path; prints the reason and
// returns false when it does not decode.
bool DecodeEntry(const std::string& path, const std::vector<unsigned char>& bytes, const package::ParsedPackage& parsed,
                 const package::ScriptFileHeader& entry, uint32_t key, std::vector<unsigned char>& plain);

}  // namespace pakbuild
