/*
 * Reads and writes whole files and reports errors for the tool's commands; LoadCsprite combines
 * these steps with parsing and has already printed the reason when it returns false.
 */
#include <cstdio>
#include <fstream>
#include <iterator>

#include "Tool.h"

namespace cspritetool {

// Returns kBad so that a command can report and leave in one statement.
int Fail(const std::string& reason) {
    std::fprintf(stderr, "cspritetool: %s\n", reason.c_str());
    return kBad;
}

bool ReadFile(const std::string& path, std::vector<uint8_t>* bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    // Replaces what the vector held; an empty file gives an empty vector and still succeeds.
    bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

bool LoadCsprite(const std::string& path, std::vector<uint8_t>* bytes, csprite::File* file) {
    if (!ReadFile(path, bytes)) {
        Fail("cannot read " + path);
        return false;
    }
    std::string check;
    if (!csprite::Read(bytes->data(), bytes->size(), file, &check)) {
        Fail(path + " refused: " + check);
        return false;
    }
    return true;
}

}  // namespace cspritetool
