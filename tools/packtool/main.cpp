// packtool: builds, lists, extracts and checks resource packs and version lists.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Commands.h"
#include "PackReading.h"
#include "resource/PathTool.h"
#include "resource/pack/PackPathGuard.h"

namespace {

const char kUsageText[] =
    "usage: packtool build-db NAME CONTENT_DIR GAME_ROOT [--version N] [--prefix /VPATH]\n"
    "       packtool build-raw NAME CONTENT_DIR GAME_ROOT [--version N] [--prefix /VPATH]\n"
    "       packtool list FILE.tvdb|FILE.wvf\n"
    "       packtool extract FILE.tvdb OUT_DIR\n"
    "       packtool check FILE.tvdb [GAME_ROOT]\n"
    "\n"
    "build-db   stores every file below CONTENT_DIR as a blob in GAME_ROOT/pack/dbpack/NAME.tvdb\n"
    "           (data_type 1) and writes GAME_ROOT/version/remote/NAME.wvf with names.\n"
    "build-raw  copies every file below CONTENT_DIR to GAME_ROOT + its virtual path, records it\n"
    "           in GAME_ROOT/pack/rawpack/NAME.tvdb (rows only, data_type 0) and writes the .wvf.\n"
    "           Both rebuild the .tvdb from scratch. The virtual path of a file is\n"
    "           PREFIX + \"/\" + its path below CONTENT_DIR, normalized; every file gets version\n"
    "           N (default 1) and the MD5 of its bytes.\n"
    "list       prints one line per entry, sorted by path:\n"
    "           path<TAB>version<TAB>md5-or--<TAB>size-or--\n"
    "           (a version list without names shows each entry as \"#\" and its three hashes).\n"
    "extract    writes each blob to OUT_DIR + its path; a path with a \"..\" component is\n"
    "           refused before anything is written.\n"
    "check      exits 0 when every row has its content (blob, or loose file under GAME_ROOT),\n"
    "           data_len equals the blob length and a non-empty file_md5 matches; otherwise\n"
    "           prints \"BAD <path> <reason>\" per entry and exits 1.\n"
    "\n"
    "exit codes: 0 ok, 1 bad input or a check failed, 2 usage\n";

// Hands back the exit code so that a caller can print the reason and leave in one return
// statement.
int Usage(const std::string& why) {
    std::fprintf(stderr, "packtool: %s\n%s", why.c_str(), kUsageText);
    return packtool::kUsage;
}

bool ParseVersion(const char* text, int& version) {
    // Null means --version was the last argument, and an empty text comes from "--version=".
    if (!text || !*text) return false;
    // strtoll sets errno on overflow but does not clear it on success, so an older error would
    // look like a bad number.
    errno = 0;
    char* end = nullptr;
    long long value = std::strtoll(text, &end, 10);
    // The test on end refuses trailing text such as "12x". 2147483648 fits a long long but is
    // above INT_MAX, so it is refused before the cast could change it. Negative numbers pass, and
    // version is untouched on failure.
    if (errno != 0 || *end != '\0' || value < INT_MIN || value > INT_MAX) return false;
    version = int(value);
    return true;
}

// CollectContent puts its own "/" after the prefix, so trailing slashes are stripped here. A text
// that normalizes to "/" ends as "", which places the files at the top.
bool ParsePrefix(const char* text, std::string& prefix) {
    if (!text) return false;
    std::string normalized = PathTool::NormalizePath(text);
    if (normalized.empty() || HasParentComponent(normalized)) return false;
    while (!normalized.empty() && normalized.back() == '/')
        normalized.pop_back();
    prefix = normalized;
    return true;
}

// A pack name becomes a file name below pack/ and version/remote/.
bool ValidPackName(const std::string& name) {
    // A separator or a dot name could lead the built path to another directory. Dots within a name
    // are fine: "a.b" passes.
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\") == std::string::npos;
}

// One row of the dispatch table. The commands index args without checking, so minArgs must cover
// each argument a command reads unconditionally.
struct Command {
    const char* name;
    int (*run)(const packtool::Options&);
    size_t minArgs, maxArgs;
    bool buildOptions;  // takes --version and --prefix
};

// check takes one or two arguments because its GAME_ROOT is optional; Check tests the count before
// reading it.
const Command kCommands[] = {
    {"build-db", packtool::BuildDb, 3, 3, true},  {"build-raw", packtool::BuildRaw, 3, 3, true},
    {"list", packtool::List, 1, 1, false},        {"extract", packtool::Extract, 2, 2, false},
    {"check", packtool::Check, 1, 2, false},
};

}  // namespace

int main(int argc, char** argv) {
    // Help is looked for before anything else, so it works even with a wrong command or bad
    // options. The scan stops at "--", after which "-h" is an ordinary argument.
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--") break;
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsageText, stdout);
            return packtool::kOk;
        }
    }
    if (argc < 2) return Usage("no command given");
    const Command* command = nullptr;
    // The std::string makes this compare text; two char pointers would compare addresses.
    for (const Command& candidate : kCommands)
        if (argv[1] == std::string(candidate.name)) command = &candidate;
    if (!command) return Usage(std::string("unknown command ") + argv[1]);

    packtool::Options options;
    bool optionsDone = false;
    for (int i = 2; i < argc; ++i) {
        std::string arg = argv[i];
        // Gets the value in either form. For "--version 7" it moves i forward, so the loop does
        // not take "7" as a positional argument; null means nothing follows. For "--version=7", n
        // is 9 and argv[i] + 10 points at "7".
        auto value = [&](const char* option) -> const char* {
            size_t n = std::string(option).size();
            if (arg == option) return i + 1 < argc ? argv[++i] : nullptr;
            return argv[i] + n + 1;  // --option=value
        };
        // An empty argument and a lone "-" count as positional, as does everything after "--".
        if (optionsDone || arg.empty() || arg[0] != '-' || arg == "-") {
            options.args.push_back(arg);
        } else if (arg == "--") {
            optionsDone = true;
        } else if (command->buildOptions && (arg == "--version" || arg.rfind("--version=", 0) == 0)) {
            // rfind with position 0 matches only at the start. For commands without build options
            // the test fails, and --version ends as an unknown option. A repeated option overrides
            // the earlier one.
            if (!ParseVersion(value("--version"), options.version))
                return Usage("--version needs a whole number that fits 32 bits");
        } else if (command->buildOptions && (arg == "--prefix" || arg.rfind("--prefix=", 0) == 0)) {
            if (!ParsePrefix(value("--prefix"), options.prefix))
                return Usage("--prefix needs a virtual path without \"..\"");
        } else {
            return Usage("unknown option " + arg + " for " + command->name);
        }
    }
    // Must come before the tests below, which read args[0]; each command needs at least one
    // argument.
    if (options.args.size() < command->minArgs || options.args.size() > command->maxArgs)
        return Usage(std::string("wrong number of arguments for ") + command->name);
    if (command->buildOptions && !ValidPackName(options.args[0]))
        return Usage("bad pack name \"" + options.args[0] + "\"");
    // The inspecting commands take a .tvdb file, and list alone also takes a .wvf, which List uses
    // to choose its reader.
    if (!command->buildOptions && !packtool::HasExtension(options.args[0], ".tvdb") &&
        !(std::string(command->name) == "list" && packtool::HasExtension(options.args[0], ".wvf")))
        return Usage(options.args[0] + ": expected a " +
                     (std::string(command->name) == "list" ? ".tvdb or .wvf" : ".tvdb") + " file");
    return command->run(options);
}
