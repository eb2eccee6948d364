// inspect: the file as the engine reads it, every picture decoded as the
// texture decoder does, printed as JSON.
#include <cstdio>

#include "Json.h"
#include "Tool.h"
#include "eng/Image.h"
#include "sprite/TexDecoder.h"

namespace cspritetool {
namespace {

// bytes must already point at the picture; offset is only printed. A null decoded prints width and
// height as 0.
std::string PictureJson(const uint8_t* bytes, uint32_t offset, uint32_t size, const TextureDecoderResult* decoded) {
    return "{\"offset\": " + std::to_string(offset) + ", \"bytes\": " + std::to_string(size) + ", \"format\": " +
           Quote(std::string(eng::ImageFormatExtension(eng::DetectImageFormat(bytes, size)))) + ", \"width\": " + std::to_string(decoded ? decoded->width : 0) +
           ", \"height\": " + std::to_string(decoded ? decoded->height : 0) + "}";
}

}  // namespace

// Decodes every picture before any text is made, and prints the text in one go at the end. A file
// that fails therefore puts nothing on stdout, only the reason on stderr.
int Inspect(const std::string& path) {
    std::vector<uint8_t> bytes;
    csprite::File file;
    if (!LoadCsprite(path, &bytes, &file)) return kBad;
    // Both lists run parallel to file.images and are indexed by image number below.
    std::vector<TextureDecoderResult> colours, alphas;
    for (size_t i = 0; i < file.images.size(); ++i) {
        const csprite::ImageRecord& image = file.images[i];
        const uint8_t* colour = bytes.data() + image.colourAt;
        // Decoded without its alpha, so the size printed is that of the colour picture alone.
        colours.push_back(TexDecoder::DecodeOne("colour", 0, colour, image.colourSize, nullptr, 0));
        if (!colours.back().success) return Fail("picture " + std::to_string(i) + ": colour picture not decoded");
        if (image.hasAlpha) {
            alphas.push_back(
                TexDecoder::DecodeOne("alpha", 0, bytes.data() + image.alphaAt, image.alphaSize, nullptr, 0));
            if (!alphas.back().success) return Fail("picture " + std::to_string(i) + ": alpha picture not decoded");
            // A third decoding, of the pair together, of which only the success counts. Both parts
            // have decoded on their own by now, so a failure here is reported as a difference in
            // size.
            if (!TexDecoder::DecodeOne("merged", 0, colour, image.colourSize, bytes.data() + image.alphaAt,
                                       image.alphaSize)
                     .success)
                return Fail("picture " + std::to_string(i) + ": colour and alpha pictures differ in size");
        } else {
            // An empty entry keeps the numbering in step: if image 0 has no alpha and image 1 has
            // one, that result must still stand at index 1.
            alphas.emplace_back();
        }
    }

    std::string out = "{\n";
    out += "  \"version\": " + std::to_string(file.version) + ",\n";
    out += "  \"scale\": " + std::to_string(file.scale) + ",\n";
    out += "  \"offsets\": {\"images\": " + std::to_string(file.imagesOffset) +
           ", \"animations\": " + std::to_string(file.animationsOffset) +
           ", \"frames\": " + std::to_string(file.framesOffset) + ", \"aliases\": " +
           std::to_string(file.aliasesOffset) + ", \"hits\": " + std::to_string(file.hitsOffset) +
           ", \"data\": " + std::to_string(file.dataOffset) + "},\n";
    out += "  \"images\": [";
    for (size_t i = 0; i < file.images.size(); ++i) {
        const csprite::ImageRecord& image = file.images[i];
        // The comma is written before every entry but the first, so the list never ends in one,
        // which JSON would not allow.
        out += i ? ",\n    " : "\n    ";
        // Two positions are in play: colourAt finds the picture in the loaded bytes, while
        // colourOffset is only shown in the output. Alpha works the same way, and an image without
        // alpha prints null instead of an object.
        out += "{\"color\": " +
               PictureJson(bytes.data() + image.colourAt, image.colourOffset, image.colourSize, &colours[i]) +
               ", \"alpha\": " +
               (image.hasAlpha
                    ? PictureJson(bytes.data() + image.alphaAt, image.alphaOffset, image.alphaSize, &alphas[i])
                    : std::string("null")) +
               "}";
    }
    out += file.images.empty() ? "],\n" : "\n  ],\n";
    out += "  \"animations\": [";
    for (size_t a = 0; a < file.animations.size(); ++a) {
        const csprite::AnimationRecord& anim = file.animations[a];
        out += a ? ",\n    {\n" : "\n    {\n";
        out += "      \"name\": " + Quote(anim.name) + ",\n";
        // null means that there is no mirror. Extract leaves the key out in that case.
        out += "      \"mirror\": " + (anim.mirror ? Quote(anim.mirrorName) : std::string("null")) + ",\n";
        out += "      \"loop\": " + std::to_string(anim.loopType) + ",\n";
        out += "      \"unit\": " + std::to_string(anim.unitMs) + ",\n";
        out += "      \"sort\": [" + std::to_string(anim.sortX) + ", " + std::to_string(anim.sortY) + "],\n";
        out += "      \"first\": " + std::to_string(anim.firstFrame) + ",\n";
        out += "      \"frames\": [";
        for (size_t f = 0; f < anim.frames.size(); ++f) {
            const csprite::FrameRecord& frame = anim.frames[f];
            // Frame positions are fractions of the colour picture, so its decoded size is the one
            // that turns them into pixels.
            const TextureDecoderResult& picture = colours[frame.image];
            out += f ? ",\n        " : "\n        ";
            // Prints the stored fraction and the pixel position next to each other: left 0.5 in a
            // picture 64 wide gives x 32. The product is not rounded here, unlike in Extract, so a
            // position that is not quite a whole pixel stays visible.
            out += "{\"image\": " + std::to_string(frame.image) + ", \"left\": " + Number(frame.left) +
                   ", \"top\": " + Number(frame.top) + ", \"x\": " + Number(double(frame.left) * picture.width) +
                   ", \"y\": " + Number(double(frame.top) * picture.height) + ", \"w\": " +
                   std::to_string(frame.width) + ", \"h\": " + std::to_string(frame.height) +
                   ", \"ox\": " + Number(frame.offsetX) + ", \"oy\": " + Number(frame.offsetY) +
                   ", \"time\": " + std::to_string(frame.playTime) + "}";
        }
        // Closes the frame list and then the animation's object; only a list with entries puts the
        // bracket on its own line.
        out += anim.frames.empty() ? "]\n    }" : "\n      ]\n    }";
    }
    out += file.animations.empty() ? "],\n" : "\n  ],\n";
    out += "  \"aliases\": {";
    // The comparison with 0 is hidden in i itself: the first alias gets no comma. The alias is the
    // key and its target the value, the form that Build reads.
    for (size_t i = 0; i < file.aliases.size(); ++i)
        out += (i ? ", " : "") + Quote(file.aliases[i].alias) + ": " + Quote(file.aliases[i].target);
    out += "},\n";
    out += "  \"hits\": [";
    for (size_t i = 0; i < file.hits.size(); ++i) {
        const csprite::HitGroup& group = file.hits[i];
        out += i ? ",\n    " : "\n    ";
        out += "{\"name\": " + Quote(group.name) + ", \"value\": " + std::to_string(group.value) +
               ", \"flag\": " + std::to_string(group.flag) + ", \"rects\": [";
        for (size_t r = 0; r < group.rects.size(); ++r) {
            const csprite::HitRect& rect = group.rects[r];
            // Rectangles are printed as plain arrays in the order x, y, width, height, with a
            // group of none giving [].
            out += (r ? ", [" : "[") + std::to_string(rect.x) + ", " + std::to_string(rect.y) + ", " +
                   std::to_string(rect.width) + ", " + std::to_string(rect.height) + "]";
        }
        out += "]}";
    }
    out += file.hits.empty() ? "]\n" : "\n  ]\n";
    out += "}\n";
    // fputs adds no newline of its own; the text already ends in one.
    std::fputs(out.c_str(), stdout);
    return kOk;
}

}  // namespace cspritetool
