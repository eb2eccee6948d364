/*
 * Holds the fixed table of packs and finds a path's owner by testing their roots in table order.
 */
#include "PackTable.h"

#include <cctype>

namespace respublish {

// The table is built once and never changes, so pointers to its elements stay valid and other code
// compares packs by address.
const std::vector<PackSpec>& PackTable() {
    static const std::vector<PackSpec> table = {
        {"bin", {"/scriptspak"}, false},
        {"default", {"/assets/default", "/assets/uidata", "/assets/ui", "/extensions"}, true},
        {"media", {"/assets/media", "/assets/mediaext", "/map"}, true},
        {"raw_media", {"/platform", "/res", "/%tmp%"}, false},
        {kVersionPack, {"/version/remote"}, false},
    };
    return table;
}

const PackSpec* OwnerOf(const std::string& vpath) {
    for (const PackSpec& pack : PackTable()) {
        for (const std::string& root : pack.roots) {
            if (vpath.size() < root.size()) continue;
            bool same = true;
            // Only the path is lower-cased, so /Res/a.png matches the root /res; a root containing
            // capitals would never match.
            for (size_t i = 0; i < root.size() && same; ++i)
                same = char(std::tolower(static_cast<unsigned char>(vpath[i]))) == root[i];
            if (same) return &pack;
        }
    }
    return nullptr;
}

std::string PackListPath(const std::string& pack) { return "/version/remote/" + pack + ".wvf"; }

}  // namespace respublish
