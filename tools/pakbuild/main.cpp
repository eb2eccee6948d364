// pakbuild: writes, lists and unpacks script packages.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Commands.h"
#include "script/package/PackageFormat.h"

namespace {

const char kUsageText[] =
    "usage: pakbuild build [--key K] [--prefix P] OUT.pak DIR\n"
    "       pakbuild list [--key K] PAK\n"
    "       pakbuild extract [--key K] [--prefix P] PAK DIR\n"
    "\n"
    "build    packs every regular *.lua under DIR as P/<relative path>, entries in\n"
    "         byte-wise order, so the same input gives the same package; a file that\n"
    "         is a binary chunk is refused, and so is a DIR without .lua files. The\n"
    "         folder OUT.pak goes into must exist.\n"
    "list     prints one line per entry, tab-separated: path, offset, stored size,\n"
    "         plain size, the three path hashes of the entry's normalized path (8 hex\n"
    "         digits each) and the lower-case MD5 of the plain bytes.\n"
    "extract  writes each entry to DIR/<path without P/>; absolute paths and \"..\"\n"
    "         components are refused before anything is written.\n"
    "\n"
    "--key K     the script-package key, decimal or 0x-hex (default 0x3C5A7E91)\n"
    "--prefix P  the folder inside the package (default \"scripts\", the one require\n"
    "            looks in); --prefix '' stores bare paths\n"
    "\n"
    "exit codes: 0 ok, 1 bad package or input, 2 usage\n";

// key is written only on success, so a refused text leaves the earlier value in place.
bool ParseKey(const char* text, uint32_t& key) {
    // strtoull accepts a minus sign and wraps the value round, so a leading one is refused
    // beforehand.
    if (!*text || *text == '-') return false;
    // strtoull sets errno on overflow but does not clear it, so an old error would otherwise look
    // like a bad key.
    errno = 0;
    char* end = nullptr;
    // Base 0 lets the text choose: "16" and "0x10" both give 16, and a leading 0 means octal, so
    // "010" gives 8.
    unsigned long long value = std::strtoull(text, &end, 0);
    // errno catches numbers beyond 64 bits, the last test those beyond 32, such as 4294967296.
    if (errno != 0 || *end != '\0' || value > UINT32_MAX) return false;
    key = uint32_t(value);
    return true;
}

int Usage(const char* why) {
    std::fprintf(stderr, "pakbuild: %s\n%s", why, kUsageText);
    return pakbuild::kUsage;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage("no command given");
    std::string command = argv[1];
    if (command == "--help" || command == "-h") {
        std::fputs(kUsageText, stdout);
        return pakbuild::kOk;
    }
    pakbuild::Options options;
    // Options gives key no default of its own, so it has to be set before the arguments are read.
    options.key = package::kDefaultKey;
    bool optionsDone = false;
    for (int i = 2; i < argc; ++i) {
        std::string arg = argv[i];
        // Positional arguments may stand between options. Everything after "--" is positional, as
        // are an empty argument and a lone "-".
        if (optionsDone || arg.empty() || arg[0] != '-' || arg == "-") {
            options.args.push_back(arg);
        } else if (arg == "--") {
            optionsDone = true;
        } else if (arg == "--help" || arg == "-h") {
            std::fputs(kUsageText, stdout);
            return pakbuild::kOk;
        } else if (arg == "--key" || arg.rfind("--key=", 0) == 0) {
            // "--key K" takes the next argument whatever it looks like, and null marks that there
            // is none; "--key=K" starts 6 characters in, after the equals sign.
            const char* value = arg == "--key" ? (i + 1 < argc ? argv[++i] : nullptr) : argv[i] + 6;
            if (!value || !ParseKey(value, options.key))
                return Usage("--key needs a number from 0 to 4294967295");
        } else if (arg == "--prefix" || arg.rfind("--prefix=", 0) == 0) {
            const char* value = arg == "--prefix" ? (i + 1 < argc ? argv[++i] : nullptr) : argv[i] + 9;
            if (!value) return Usage("--prefix needs a value");
            options.prefix = value;
            // Outer slashes are dropped because Build and Extract add their own: "/scripts/"
            // becomes "scripts", and "/" becomes empty, the same as no prefix.
            while (!options.prefix.empty() && options.prefix.back() == '/')
                options.prefix.pop_back();
            while (!options.prefix.empty() && options.prefix.front() == '/')
                options.prefix.erase(0, 1);
        } else {
            return Usage(("unknown option " + arg).c_str());
        }
    }
    // The command is looked at only now, so a bad option is reported before an unknown command,
    // and --help works after any command word.
    if (command == "build") return pakbuild::Build(options);
    if (command == "list") return pakbuild::List(options);
    if (command == "extract") return pakbuild::Extract(options);
    return Usage(("unknown command " + command).c_str());
}
