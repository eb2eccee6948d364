#pragma once
// The shell's first-run export: files of the application package copied to the
// same relative path under the resource root.
#include <string>

// Copies assets/relative to root/relative, creating parents. An existing target is
// kept when overwrite is false (and still counts as done). False when there is no
// assets folder, the source is not a regular file, or the copy fails.
bool ExportAssetFile(const std::string& assets, const std::string& root, const std::string& relative,
                     bool overwrite);

// The same for a whole asset directory, recursively; false when the source is not
// a directory or any file fails to copy.
bool ExportAssetDirectory(const std::string& assets, const std::string& root,
                          const std::string& relative, bool overwrite);
