#pragma once
// The packtool commands. Each returns the program's exit code and prints its own
// message on failure.
#include <string>
#include <vector>

namespace packtool {

enum ExitCode { kOk = 0, kBad = 1, kUsage = 2 };

struct Options {
    int version = 1;
    std::string prefix;             // normalized, no trailing "/"; "" puts files at the top
    std::vector<std::string> args;  // positional arguments after the command
};

// build-db NAME CONTENT_DIR GAME_ROOT: a database pack and its named version list.
int BuildDb(const Options& options);
// build-raw NAME CONTENT_DIR GAME_ROOT: loose files, their version rows and the list.
int BuildRaw(const Options& options);
// list FILE.tvdb|FILE.wvf: one line per entry, sorted by path.
int List(const Options& options);
// extract FILE.tvdb OUT_DIR: every blob below OUT_DIR.
int Extract(const Options& options);
// check FILE.tvdb [GAME_ROOT]: every row has its content, length and digest.
int Check(const Options& options);

}  // namespace packtool
