#pragma once
// Copies the version lists, script packages and pack databases that come inside
// the application package out into the writable directory, in five steps (one
// per frame). A file the package does not have is skipped with one line; it
// does not fail the release.
#include <functional>
#include <string>
#include <vector>

namespace PackageRelease {

constexpr int kStepCount = 5;

// Copies one packaged file to the same relative path under the resource root;
// false when the package has no such file (or it cannot be copied).
using Exporter = std::function<bool(const char* path, bool overwrite)>;

// The files of step (0-based). Step 2 lists the lines of "res/path.txt" under root.
std::vector<std::string> StepFiles(int step, const std::string& root);

// Exports every file of step, replacing what is there. Before a pack database
// is replaced its stale "-wal" and "-shm" files are deleted, since a new main
// file opened with an old write-ahead log is read as corrupt.
void RunStep(int step, const std::string& root, const Exporter& exporter);

}  // namespace PackageRelease
