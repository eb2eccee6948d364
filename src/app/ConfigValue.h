#pragma once
// Typed reads of configuration values named by a path of table keys
// ({"ConfigTable", "fps"} is ConfigTable.fps). A missing value or one of the
// wrong type leaves the destination as it was, so callers pre-set defaults.
#include <cstddef>
#include <initializer_list>
#include <string>

class ScriptHost;

namespace config {

using Path = std::initializer_list<const char*>;

// The path joined with dots, as log lines name a value.
std::string PathName(Path path);

bool ReadInt(ScriptHost& host, Path path, int* value);
bool ReadDouble(ScriptHost& host, Path path, double* value);
// The whole text, however long.
bool ReadString(ScriptHost& host, Path path, std::string* value);

// A plain text for a buffer of capacity bytes: cut to capacity - 1 characters.
bool ReadText(ScriptHost& host, Path path, size_t capacity, std::string* value);
// An address or a path for a buffer of capacity bytes: one that does not fit is
// not cut (a cut address points elsewhere); the value keeps its default and one
// warning names the key.
bool ReadLocation(ScriptHost& host, Path path, size_t capacity, std::string* value);

}  // namespace config
