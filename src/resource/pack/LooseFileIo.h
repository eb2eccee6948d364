#pragma once
// Whole-file reads and writes for the loose-file and development packs.
#include <string>

struct ResLoadInfo;

// Reads file whole into a request buffer. Result 0 with data (none for an empty
// file), 1 when it exists but cannot be read, 2 when stat fails.
int ReadLooseFile(const std::string& file, ResLoadInfo& info);
// Whether ReadLooseFile would give result 0: a regular file this process can read.
bool IsLooseFile(const std::string& file);
// Writes the bytes to file + ".part" beside file and renames it over file, so a
// reader (or a crash) sees the old or the new file whole; creates the parent
// directories. A short write is logged at logLevel as "fwrite [%s] errno[%d]
// strerror[%s] ". False on any failure, with the old file left in place.
bool WriteLooseFile(const std::string& file, const unsigned char* data, int len, int logLevel);
