// Feeds hostile bytes to the difference-list decoder. The first byte picks the shape:
//   bit 0: layout (0 = layout 1, 1 = layout 2);
//   bit 1 clear: the rest is a whole list as it comes from the server;
//   bit 1 set:   the rest is a count (4 bytes) and a plain body, deflated and
//                enciphered here, so the record reader is reached without a valid stream.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "resource/DataDeflate.h"
#include "resource/DataEncrypt.h"
#include "update/DiffList.h"

namespace {

void PutLE32(std::vector<unsigned char>& out, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<unsigned char>(value >> shift));
}

std::vector<unsigned char> WrapPlainBody(const uint8_t* data, size_t size) {
    std::vector<unsigned char> list;
    if (size < 4) return list;
    uint32_t count = uint32_t(data[0]) | uint32_t(data[1]) << 8 | uint32_t(data[2]) << 16 | uint32_t(data[3]) << 24;
    std::vector<unsigned char> packed(DataDeflate::Bound(size - 4));
    int64_t packedSize = DataDeflate::Deflate(packed.data(), packed.size(), data + 4, size - 4);
    if (packedSize < 0) return list;
    packed.resize(size_t(packedSize));
    DataEncrypt::EncryptDataAsWow(packed.data(), packed.size(), DiffList::kDefaultKey);
    PutLE32(list, DiffList::kLayout2Magic);
    PutLE32(list, 0);
    PutLE32(list, count);
    PutLE32(list, uint32_t(packed.size()));
    PutLE32(list, uint32_t(size - 4));
    list.insert(list.end(), packed.begin(), packed.end());
    return list;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    int layout = (data[0] & 1) ? 2 : 1;
    std::vector<unsigned char> list = (data[0] & 2) ? WrapPlainBody(data + 1, size - 1)
                                                    : std::vector<unsigned char>(data + 1, data + size);
    std::vector<LoadingFileInfo> files;
    DiffList::Error error = DiffList::Decode(list.data(), list.size(), layout, DiffList::kDefaultKey, files);
    if (error != DiffList::Error::kOk && !files.empty()) __builtin_trap();
    for (const LoadingFileInfo& file : files) {
        // What the decoder lets through must fit the packs' path field and stay inside the root.
        if (file.path.empty() || file.path.size() > DiffList::kMaxPathBytes) __builtin_trap();
        if (file.path.find("..") != std::string::npos) {
            for (size_t at = file.path.find(".."); at != std::string::npos; at = file.path.find("..", at + 1)) {
                bool startsPart = at == 0 || file.path[at - 1] == '/' || file.path[at - 1] == '\\';
                bool endsPart = at + 2 == file.path.size() || file.path[at + 2] == '/' || file.path[at + 2] == '\\';
                if (startsPart && endsPart) __builtin_trap();
            }
        }
        if (file.size < 0 || file.priority < 0) __builtin_trap();
    }
    return 0;
}
