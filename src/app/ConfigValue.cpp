/*
 * Reads typed configuration values from Lua through one template, which turns the key path into a
 * format string and passes the keys on to the script host. The typed readers differ only in the
 * result letter. The two readers with a capacity fetch the whole text into a local string first,
 * so a failed read leaves the caller's value as it was.
 */
#include "app/ConfigValue.h"

#include <vector>

#include "diag/Log.h"
#include "script/ScriptHost.h"

namespace config {
namespace {

// getLuaVariable takes its keys as separate arguments, so each path length
// has its own call; configuration paths are at most six keys deep.
template <typename T>
bool Read(ScriptHost& host, Path path, char letter, T* out) {
    const std::vector<const char*> k(path);
    // One 's' per key, then '>' and the result letter: ConfigTable.fps read as an int gives
    // "ss>i".
    std::string format(k.size(), 's');
    format += '>';
    format += letter;
    const char* f = format.c_str();
    switch (k.size()) {
        case 1: return host.getLuaVariable(f, k[0], out) == 0;
        case 2: return host.getLuaVariable(f, k[0], k[1], out) == 0;
        case 3: return host.getLuaVariable(f, k[0], k[1], k[2], out) == 0;
        case 4: return host.getLuaVariable(f, k[0], k[1], k[2], k[3], out) == 0;
        case 5: return host.getLuaVariable(f, k[0], k[1], k[2], k[3], k[4], out) == 0;
        case 6: return host.getLuaVariable(f, k[0], k[1], k[2], k[3], k[4], k[5], out) == 0;
        // An empty path or one of more than six keys fails without asking the host.
        default: return false;
    }
}

}  // namespace

std::string PathName(Path path) {
    std::string name;
    for (const char* key : path) {
        if (!name.empty()) name += '.';
        name += key;
    }
    return name;
}

bool ReadInt(ScriptHost& host, Path path, int* value) {
    return Read(host, path, 'i', value);
}

bool ReadDouble(ScriptHost& host, Path path, double* value) {
    return Read(host, path, 'd', value);
}

bool ReadString(ScriptHost& host, Path path, std::string* value) {
    return Read(host, path, 's', value);
}

bool ReadText(ScriptHost& host, Path path, size_t capacity, std::string* value) {
    std::string text;
    if (!ReadString(host, path, &text)) return false;
    // With capacity 16 a longer text keeps its first 15 bytes. Capacity 0 means no limit; testing
    // it first also stops capacity - 1 from wrapping round.
    if (capacity > 0 && text.size() > capacity - 1) text.resize(capacity - 1);
    *value = std::move(text);
    return true;
}

bool ReadLocation(ScriptHost& host, Path path, size_t capacity, std::string* value) {
    std::string text;
    if (!ReadString(host, path, &text)) return false;
    if (capacity > 0 && text.size() > capacity - 1) {
        CCLog(3, "config %s is longer than %zu characters, default kept", PathName(path).c_str(),
              capacity - 1);
        return false;
    }
    *value = std::move(text);
    return true;
}

}  // namespace config
