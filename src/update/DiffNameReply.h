#pragma once
// The answer of the difference-name endpoint: a JSON object whose "code" (an
// integer) is 0 on success and whose "msg" (a string) names the difference list.
#include <cstddef>
#include <string>

struct DiffNameReply {
    bool has_code = false;
    long long code = -1;
    bool has_msg = false;
    std::string msg;
};

// Parses one JSON object (other members are skipped; their nesting is bounded).
// False when the text is not a well-formed object; a "code" that is not an
// integer or a "msg" that is not a string leaves has_code or has_msg false.
bool ParseDiffNameReply(const char* text, size_t length, DiffNameReply& out);

// A name the flow may put into a URL: not empty, at most 63 bytes, no "/",
// "\\", "?", "#", "%", blank or control character, and not ".." or ".".
bool IsSafeDiffListName(const std::string& name);

// name with every ".zip" replaced by "_v2.zip" (the second list layout).
std::string ToLayout2Name(const std::string& name);
