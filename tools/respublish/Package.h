#pragma once
// The application package's starting packs: everything of one published
// version as a first launch finds it, so that launch is already up to date.
#include <vector>

#include "Content.h"
#include "Publish.h"

namespace respublish {

// Rebuilds below options.packageDir, for every pack, its database
// (pack/dbpack/<name>.tvdb with the contents, or pack/rawpack/<name>.tvdb beside
// the loose files) and the version lists, each file at its published version.
// files holds every served file, version lists included. False (message printed) on failure.
bool WritePackage(const PublishOptions& options, const std::vector<ServedFile>& files);

}  // namespace respublish
