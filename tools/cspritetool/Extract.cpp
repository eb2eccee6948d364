// extract: the stored pictures and a manifest that builds the same file again.
#include <sys/stat.h>

#include <cmath>

#include "Json.h"
#include "Tool.h"
#include "sprite/PictureEncode.h"
#include "eng/Image.h"
#include "sprite/TexDecoder.h"

namespace cspritetool {
namespace {

// Names the type from the bytes themselves, since the pictures are stored without file names. A
// format that is not recognised gets "bin".
std::string Extension(const uint8_t* bytes, size_t size) {
    const std::string format = std::string(eng::ImageFormatExtension(eng::DetectImageFormat(bytes, size)));
    return format.empty() ? "bin" : format;
}

}  // namespace

// Writes the pictures first and manifest.json last, so a failure on the way can leave pictures
// behind without a new manifest. The result of mkdir is not looked at: an existing folder is fine,
// and one that could not be made shows up as a failed write.
int Extract(const std::string& path, const std::string& dir, bool rgba) {
    std::vector<uint8_t> bytes;
    csprite::File file;
    // LoadCsprite has already printed the reason, so only the code is returned.
    if (!LoadCsprite(path, &bytes, &file)) return kBad;
    ::mkdir(dir.c_str(), 0755);
    // Sizes by image number, needed later to turn frame fractions back into pixels. Each image
    // adds one entry or ends the run, so the indices match file.images.
    std::vector<uint32_t> widths, heights;
    std::string images;
    for (size_t i = 0; i < file.images.size(); ++i) {
        const csprite::ImageRecord& image = file.images[i];
        const std::string stem = "image" + std::to_string(i);
        const uint8_t* colour = bytes.data() + image.colourAt;
        const std::string colourName = stem + "." + Extension(colour, image.colourSize);
        // The stored bytes go out unchanged, and the manifest names them as "color" and "alpha".
        // Build copies such files as they are, so a round trip does not compress a picture again.
        if (!WriteFile(dir + "/" + colourName, std::vector<uint8_t>(colour, colour + image.colourSize)))
            return Fail("cannot write " + dir + "/" + colourName);
        images += (i ? ",\n    {\"color\": " : "\n    {\"color\": ") + Quote(colourName);
        const uint8_t* alpha = image.hasAlpha ? bytes.data() + image.alphaAt : nullptr;
        if (alpha) {
            const std::string alphaName = stem + "_alpha." + Extension(alpha, image.alphaSize);
            if (!WriteFile(dir + "/" + alphaName, std::vector<uint8_t>(alpha, alpha + image.alphaSize)))
                return Fail("cannot write " + dir + "/" + alphaName);
            images += ", \"alpha\": " + Quote(alphaName);
        }
        images += "}";
        // Runs even when rgba is off, because the picture's size comes from here. Colour and alpha
        // are decoded together, so a pair that does not fit stops the extraction.
        const TextureDecoderResult decoded = TexDecoder::DecodeOne(stem, static_cast<uint32_t>(i), colour,
                                                                   image.colourSize, alpha, image.alphaSize);
        if (!decoded.success) return Fail("picture " + std::to_string(i) + ": not decoded");
        widths.push_back(decoded.width);
        heights.push_back(decoded.height);
        // The merged PNG is an extra: the manifest does not name it, so building again uses the
        // stored pictures.
        if (rgba) {
            std::vector<uint8_t> png;
            if (!::EncodeRgbaPng(decoded.rgba, static_cast<int>(decoded.width), static_cast<int>(decoded.height), &png) ||
                !WriteFile(dir + "/" + stem + ".rgba.png", png))
                return Fail("cannot write " + dir + "/" + stem + ".rgba.png");
        }
    }

    std::string out = "{\n  \"scale\": " + std::to_string(file.scale) + ",\n  \"images\": [" + images +
                      (file.images.empty() ? "],\n" : "\n  ],\n");
    out += "  \"animations\": [";
    for (size_t a = 0; a < file.animations.size(); ++a) {
        const csprite::AnimationRecord& anim = file.animations[a];
        // The separator goes before each entry but the first, since JSON allows no trailing comma.
        // The std::string is needed because two character pointers cannot be added.
        out += (a ? ",\n    {" : "\n    {") + std::string("\"name\": ") + Quote(anim.name);
        if (anim.mirror) out += ", \"mirror\": " + Quote(anim.mirrorName);
        out += ", \"loop\": " + std::to_string(anim.loopType) + ", \"unit\": " + std::to_string(anim.unitMs) +
               ", \"sort\": [" + std::to_string(anim.sortX) + ", " + std::to_string(anim.sortY) + "], \"frames\": [";
        for (size_t f = 0; f < anim.frames.size(); ++f) {
            const csprite::FrameRecord& frame = anim.frames[f];
            // Undoes the division made by Build. The fraction was stored as a float, so the
            // product can be slightly off: 100 / 300 comes back as about 100.000003, and a value
            // just below a whole number would lose a pixel if it were cut. lround gives the whole
            // pixel back.
            out += (f ? ",\n      " : "\n      ") + std::string("{\"image\": ") + std::to_string(frame.image) +
                   ", \"x\": " + std::to_string(std::lround(double(frame.left) * widths[frame.image])) +
                   ", \"y\": " + std::to_string(std::lround(double(frame.top) * heights[frame.image])) +
                   ", \"w\": " + std::to_string(frame.width) + ", \"h\": " + std::to_string(frame.height) +
                   ", \"ox\": " + Number(frame.offsetX) + ", \"oy\": " + Number(frame.offsetY) +
                   ", \"time\": " + std::to_string(frame.playTime) + "}";
        }
        // An empty list closes on the same line; otherwise the bracket goes on a line of its own.
        out += anim.frames.empty() ? "]}" : "\n    ]}";
    }
    out += file.animations.empty() ? "],\n" : "\n  ],\n";
    out += "  \"aliases\": {";
    for (size_t i = 0; i < file.aliases.size(); ++i)
        out += (i ? ", " : "") + Quote(file.aliases[i].alias) + ": " + Quote(file.aliases[i].target);
    out += "},\n  \"hits\": [";
    for (size_t i = 0; i < file.hits.size(); ++i) {
        const csprite::HitGroup& group = file.hits[i];
        // The keys match those that Build reads from "hits", with each rectangle in its order of
        // x, y, width and height.
        out += (i ? ",\n    " : "\n    ") + std::string("{\"name\": ") + Quote(group.name) +
               ", \"value\": " + std::to_string(group.value) + ", \"flag\": " + std::to_string(group.flag) +
               ", \"rects\": [";
        for (size_t r = 0; r < group.rects.size(); ++r) {
            const csprite::HitRect& rect = group.rects[r];
            out += (r ? ", [" : "[") + std::to_string(rect.x) + ", " + std::to_string(rect.y) + ", " +
                   std::to_string(rect.width) + ", " + std::to_string(rect.height) + "]";
        }
        out += "]}";
    }
    out += file.hits.empty() ? "]\n}\n" : "\n  ]\n}\n";
    if (!WriteFile(dir + "/manifest.json", std::vector<uint8_t>(out.begin(), out.end())))
        return Fail("cannot write " + dir + "/manifest.json");
    return kOk;
}

}  // namespace cspritetool
