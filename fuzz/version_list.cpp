// Feeds hostile bytes to the version list reader, then fills the remote version
// tables from what it accepted and looks every record up, by itself and as a
// directory.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "resource/pack/RemoteVersionReader.h"
#include "resource/pack/RemoteVersionTable.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    RemoteVersionReader reader;
    if (!reader.Parse(data, size, "fuzz input")) return 0;
    RemoteVersionTable table;
    table.Fill(reader);
    std::vector<RealPathInfo> all;
    reader.GetAllFileInfo(all);
    size_t total = 0;
    for (RealPathInfo info : all) {
        int version = 0;
        reader.QueryVersion(info, version);
        table.Lookup(info, version);
        info.parent_hash = info.hash;
        info.hash = {};
        table.Lookup(info, version);
        total += std::strlen(info.path);
    }
    return total == size_t(-1);
}
