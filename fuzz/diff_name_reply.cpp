// Feeds hostile bytes to the difference-name reply reader, and what it takes to
// the name checks that guard the URL the name goes into.
#include <cstddef>
#include <cstdint>
#include <string>

#include "update/DiffNameReply.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    DiffNameReply reply;
    reply.has_code = true;
    reply.msg = "stale";
    const bool parsed = ParseDiffNameReply(reinterpret_cast<const char*>(data), size, reply);
    // Nothing of an earlier reply survives, and what is absent keeps its default.
    if (!parsed && (reply.has_code || reply.has_msg || !reply.msg.empty())) __builtin_trap();
    if (!reply.has_code && reply.code != -1) __builtin_trap();
    if (!reply.has_msg && !reply.msg.empty()) __builtin_trap();
    if (reply.msg.size() > size) __builtin_trap();

    if (IsSafeDiffListName(reply.msg)) {
        const std::string name = ToLayout2Name(reply.msg);
        if (name.size() < reply.msg.size()) __builtin_trap();
        if (name.find('/') != std::string::npos || name.find("..") != std::string::npos) __builtin_trap();
        for (unsigned char c : name)
            if (c <= 0x20 || c == 0x7F || c == '?' || c == '#' || c == '%' || c == '\\') __builtin_trap();
    }
    return 0;
}
