// cspritetool: makes packed sprite files from pictures and a manifest, checks
// them as the engine reads them, and takes them apart again.
#include <cstdio>
#include <cstring>
#include <string>

#include "Tool.h"

namespace {

// Turns the command line into one call of Build, Inspect or Extract and passes that call's result
// back as the process exit code. main checks only the command and the argument count; reading
// files and reporting bad ones is left to the commands. A wrong command line ends in Usage, which
// prints the reason and the full text on stderr and gives 2, while --help prints the text on
// stdout and gives 0.
const char kUsageText[] =
    "usage: cspritetool build OUT.csprite MANIFEST.json\n"
    "       cspritetool inspect FILE.csprite\n"
    "       cspritetool extract [--rgba] FILE.csprite DIR\n"
    "\n"
    "build    writes the packed sprite the manifest describes (paths relative to the manifest)\n"
    "inspect  checks the file as the engine reads it, decodes every picture, prints JSON\n"
    "extract  writes DIR/image<i>.<ext>, DIR/image<i>_alpha.<ext> and DIR/manifest.json;\n"
    "         --rgba also writes DIR/image<i>.rgba.png, the picture as the engine uploads it\n"
    "\n"
    "exit codes: 0 ok, 1 bad file or input, 2 usage\n";

int Usage(const char* why) {
    std::fprintf(stderr, "cspritetool: %s\n%s", why, kUsageText);
    return cspritetool::kUsage;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(kUsageText, stdout);
        return cspritetool::kOk;
    }
    if (argc < 2) return Usage("no command");
    const std::string command = argv[1];
    if (command == "build") {
        if (argc != 4) return Usage("build takes OUT.csprite MANIFEST.json");
        return cspritetool::Build(argv[2], argv[3]);
    }
    if (command == "inspect") {
        if (argc != 3) return Usage("inspect takes FILE.csprite");
        return cspritetool::Inspect(argv[2]);
    }
    if (command == "extract") {
        bool rgba = false;
        // Index of the first plain argument: 2, or 3 after --rgba. With five arguments in argc, 5
        // - 3 leaves the two that are needed, so --rgba is accepted only before the file.
        int at = 2;
        if (argc > at && std::strcmp(argv[at], "--rgba") == 0) {
            rgba = true;
            ++at;
        }
        if (argc - at != 2) return Usage("extract takes [--rgba] FILE.csprite DIR");
        return cspritetool::Extract(argv[at], argv[at + 1], rgba);
    }
    return Usage(("unknown command " + command).c_str());
}
