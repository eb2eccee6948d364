#pragma once
// The packs the client registers before it updates, and which one owns a
// virtual path. The client picks the first pack in name order whose root is a
// prefix of the lower-cased path, so the tool does the same.
#include <string>
#include <vector>

namespace respublish {

struct PackSpec {
    std::string name;
    std::vector<std::string> roots;  // lower case, no trailing "/"
    bool database;                   // a database pack in packed mode, else loose files
};

// bin, default, media, raw_media and version, in that order.
const std::vector<PackSpec>& PackTable();
// The pack owning vpath (normalized), or null.
const PackSpec* OwnerOf(const std::string& vpath);
// The name of the version pack, which holds every version list.
inline const char kVersionPack[] = "version";
// "/version/remote/<pack>.wvf".
std::string PackListPath(const std::string& pack);

}  // namespace respublish
