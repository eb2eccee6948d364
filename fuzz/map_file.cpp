// Feeds hostile map files to the map reader. The first byte picks the shape:
//   bit 0 clear: the rest is a whole file as it would come from the resource service;
//   bit 0 set:   the rest is a payload, wrapped here in a valid header and zlib
//                stream, so the payload checks are reached without a valid stream.
// Bits 1-3 pick the logic cell size the walk grid is cut into.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "world/MapFile.h"

namespace {

std::vector<uint8_t> WrapPayload(const uint8_t* data, size_t size) {
    std::vector<uint8_t> file = {'P', 'A', 'M', 'S', 11, 0, 0, 0};
    for (int shift = 0; shift < 32; shift += 8) file.push_back(static_cast<uint8_t>(size >> shift));
    uLongf length = compressBound(static_cast<uLong>(size));
    std::vector<uint8_t> stream(length);
    if (compress2(stream.data(), &length, data, static_cast<uLong>(size), 1) != Z_OK) return {};
    file.insert(file.end(), stream.begin(), stream.begin() + static_cast<long>(length));
    return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const uint8_t mode = data[0];
    const int logic = 1 + ((mode >> 1) & 7) * 9;  // 1, 10, ... 64
    std::vector<uint8_t> file = (mode & 1) ? WrapPayload(data + 1, size - 1) : std::vector<uint8_t>(data + 1, data + size);
    MapFile map;
    std::string error;
    ReadMapFile(file.data(), file.size(), logic, logic, map, error);
    return 0;
}
