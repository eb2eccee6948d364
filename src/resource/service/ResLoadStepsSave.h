#pragma once
// Where a kind-3 download is saved, and the saving itself.
#include <string>

#include "resource/ResLoadInfo.h"

namespace ResLoadSteps {

// The file for savePath below gameRoot (one leading "/" dropped). False, with
// one refusal line, for a path with a ".." component, one that names an
// absolute place (a second leading separator, a drive or a scheme), or one that
// lands outside the root.
bool LocateSaveFile(const std::string& gameRoot, const char* savePath, std::string& file);
// Writes the downloaded bytes to file; false when it cannot be written.
bool SaveDownload(const std::string& file, const ResLoadInfo& info);

}  // namespace ResLoadSteps
