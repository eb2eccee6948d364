#pragma once
// Writing mesh and skeleton chunk files from their text descriptions.
#include <cstdint>
#include <string>
#include <vector>

namespace meshtool {

using Bytes = std::vector<uint8_t>;

// The file described by text (named file in messages). False with
// "<file>:<line>: <reason>" in error for a bad description.
bool BuildFromDescription(const std::string& text, const std::string& file, Bytes* out, std::string* error);

}  // namespace meshtool
