#pragma once
// The commands of cspritetool. Each returns the exit code; a failure has
// already printed "cspritetool: <reason>" on stderr.
#include <cstdint>
#include <string>
#include <vector>

#include "sprite/CspriteFile.h"

namespace cspritetool {

constexpr int kOk = 0, kBad = 1, kUsage = 2;

int Build(const std::string& out, const std::string& manifest);
int Inspect(const std::string& file);
int Extract(const std::string& file, const std::string& dir, bool rgba);

// Prints "cspritetool: reason" and returns kBad.
int Fail(const std::string& reason);
bool ReadFile(const std::string& path, std::vector<uint8_t>* bytes);
bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);
// The file read and checked as the engine reads it; false after Fail.
bool LoadCsprite(const std::string& path, std::vector<uint8_t>* bytes, csprite::File* file);

}  // namespace cspritetool
