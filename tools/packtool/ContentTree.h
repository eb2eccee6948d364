#pragma once
// The files of a content directory with the virtual paths they get in a pack.
#include <string>
#include <vector>

namespace packtool {

// The program named at the start of every message of the shared pieces:
// "packtool" unless the program using them says otherwise.
extern const char* g_programName;

struct ContentFile {
    std::string file;   // where it is on disk
    std::string vpath;  // prefix + "/" + its path below the content directory, normalized
};

// Every regular file below dir, sorted by virtual path; false (message printed)
// when dir cannot be walked or a path does not fit a pack.
bool CollectContent(const std::string& dir, const std::string& prefix, std::vector<ContentFile>& out);
// The whole file; false (message printed) when it cannot be read or is too big for a pack.
bool ReadWholeFile(const std::string& file, std::string& bytes);

}  // namespace packtool
