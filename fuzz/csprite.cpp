// Packed sprite files from the resource server: the reader over every header
// field and record.
#include <cstddef>
#include <cstdint>
#include <string>

#include "sprite/CspriteFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    csprite::File file;
    std::string check;
    if (!csprite::Read(data, size, &file, &check)) return 0;
    // Every range the reader accepted must lie inside the input.
    volatile uint8_t sink = 0;
    for (const csprite::ImageRecord& image : file.images) {
        if (image.colourSize) sink ^= data[image.colourAt + image.colourSize - 1];
        if (image.hasAlpha && image.alphaSize) sink ^= data[image.alphaAt + image.alphaSize - 1];
    }
    for (const csprite::AnimationRecord& anim : file.animations)
        for (const csprite::FrameRecord& frame : anim.frames)
            if (frame.image >= file.images.size()) __builtin_trap();
    (void)sink;
    return 0;
}
