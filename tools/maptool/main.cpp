// maptool: builds map files from text descriptions and dumps them back.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "MapDescription.h"

namespace {

const char kUsage[] =
    "usage: maptool build DESC OUT      write a map file from a description (DESC \"-\": stdin)\n"
    "       maptool dump [--logic W H] MAP\n"
    "                                   print MAP's description as the client reads it\n"
    "                                   (logic cell size for the walk grid, default 32 x 32)\n"
    "       maptool --help\n"
    "Exit codes: 0 done, 1 bad input, 2 usage.\n";

int Usage() {
    std::fputs(kUsage, stderr);
    return 2;
}

// Reads the whole input at once, with "-" meaning standard input for both commands that call this.
// An empty file is a success with an empty string; false means the file could not be opened.
bool ReadAll(const std::string& path, std::string* out) {
    if (path == "-") {
        out->assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
        return true;
    }
    // Binary mode keeps line-end translation from altering the bytes of a map file.
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

int Build(const std::string& descPath, const std::string& outPath) {
    std::string description;
    if (!ReadAll(descPath, &description)) {
        std::fprintf(stderr, "maptool: cannot read %s\n", descPath.c_str());
        return 1;
    }
    std::vector<uint8_t> file;
    std::string error;
    // The build finishes before the output is opened, because opening truncates it. A bad
    // description therefore leaves an existing output file as it was.
    if (!BuildMapFile(description, &file, &error)) {
        std::fprintf(stderr, "maptool: %s: %s\n", descPath.c_str(), error.c_str());
        return 1;
    }
    std::ofstream out(outPath, std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    // One test covers a failed open too: a stream that did not open is already in a failed state,
    // and write leaves it so.
    if (!out) {
        std::fprintf(stderr, "maptool: cannot write %s\n", outPath.c_str());
        return 1;
    }
    return 0;
}

int Dump(const std::string& path, int logicW, int logicH) {
    std::string bytes;
    if (!ReadAll(path, &bytes)) {
        std::fprintf(stderr, "maptool: cannot read %s\n", path.c_str());
        return 1;
    }
    MapFile map;
    std::string error;
    // Nothing reaches standard output until the whole map has been accepted, so a refused file
    // yields only the message on stderr.
    if (!ReadMapFile(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), logicW, logicH, map, error)) {
        std::fprintf(stderr, "maptool: %s: refused: %s\n", path.c_str(), error.c_str());
        return 1;
    }
    std::fputs(DescribeMapFile(map).c_str(), stdout);
    return 0;
}

// Accepts 1 to 65536 with nothing after the digits, and leaves out unchanged on failure. "32"
// passes; "", "32px", "0" and "65537" do not. A number too big for long is clamped by strtol and
// then fails the range test.
bool PositiveInt(const char* text, int* out) {
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (!*text || *end || v <= 0 || v > 65536) return false;
    *out = static_cast<int>(v);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (args.size() == 3 && args[0] == "build") return Build(args[1], args[2]);
    if (!args.empty() && args[0] == "dump") {
        // The sizes are used only if both parse. Any other argument count or a bad size drops
        // through to the usage text and exit code 2.
        int logicW = 32, logicH = 32;
        if (args.size() == 2) return Dump(args[1], logicW, logicH);
        if (args.size() == 5 && args[1] == "--logic" && PositiveInt(args[2].c_str(), &logicW) &&
            PositiveInt(args[3].c_str(), &logicH))
            return Dump(args[4], logicW, logicH);
    }
    return Usage();
}
