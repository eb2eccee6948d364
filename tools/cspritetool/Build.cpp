// build: manifest + pictures -> packed sprite file, refusing anything the
// engine could not show as described.
#include <json-c/json.h>

#include <cmath>
#include <set>

#include "Tool.h"
#include "sprite/PictureEncode.h"
#include "eng/Image.h"
#include "sprite/CspriteWriter.h"

namespace cspritetool {
namespace {

// Also keeps every image index within the uint16_t that a frame record holds.
constexpr size_t kMaxRecords = 65535;
constexpr size_t kMaxFrames = 255;
// One byte less than the name field. CheckName spells the limit out as 63 in its message, so the
// two must change together.
constexpr size_t kMaxName = csprite::kNameSize - 1;

// The encoded bytes go to the writer. The size in pixels stays behind for LoadAnimation, which
// checks frame rectangles against it and turns pixel positions into fractions.
struct Picture {
    csprite::PictureBytes bytes;
    int width = 0, height = 0;
};

// "art/hero/m.json" gives "art/hero" and "m.json" gives ".". For "/m.json" the result is empty,
// which still works because callers add a "/" before the picture's name.
std::string Dir(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// Gives null for a missing key, for a null obj and for an explicit JSON null, which json-c hands
// out as a null pointer. A field set to null therefore counts as left out.
json_object* Get(json_object* obj, const char* key) {
    json_object* value = nullptr;
    return obj && json_object_object_get_ex(obj, key, &value) ? value : nullptr;
}

// A missing field is a success with the fallback; only a value of the wrong type fails. Callers
// make a field required by passing a fallback that their range check refuses, as -1 for a frame's
// image. On failure *out is not written, so test the result before the value.
bool GetInt(json_object* obj, const char* key, int64_t fallback, int64_t* out) {
    json_object* value = Get(obj, key);
    if (!value) {
        *out = fallback;
        return true;
    }
    // Numbers with a fraction are accepted and cut towards zero, so 2.9 reads as 2.
    if (!json_object_is_type(value, json_type_int) && !json_object_is_type(value, json_type_double)) return false;
    *out = json_object_get_int64(value);
    return true;
}

// Like GetInt, with 0 for a missing field, but *out is also set to 0 when the type is wrong.
bool GetDouble(json_object* obj, const char* key, double* out) {
    json_object* value = Get(obj, key);
    *out = 0;
    if (!value) return true;
    if (!json_object_is_type(value, json_type_int) && !json_object_is_type(value, json_type_double)) return false;
    *out = json_object_get_double(value);
    return true;
}

// Turns one manifest into file and pictures. Load stops at the first problem with its reason in
// error, and file and pictures may then be half filled and must not be written. Use a new Builder
// for each manifest, as the lists and names_ are never cleared.
class Builder {
public:
    explicit Builder(std::string base) : base_(std::move(base)) {}
    bool Load(json_object* root);
    std::string error;
    csprite::File file;
    std::vector<Picture> pictures;

private:
    // Returns false so that a caller can record the reason and leave in one statement.
    bool Bad(const std::string& entry, const std::string& why) {
        error = entry + ": " + why;
        return false;
    }
    bool ReadPicture(const std::string& entry, json_object* path, std::vector<uint8_t>* bytes, eng::Image* image);
    bool LoadImage(size_t i, json_object* spec);
    bool LoadAnimation(size_t i, json_object* spec);
    bool CheckName(const std::string& entry, const std::string& name);

    // Folder of the manifest. Picture paths are joined to it without exception, so even one that
    // begins with "/" is looked up below this folder.
    std::string base_;
    // Names of animations, mirrors and aliases together; they share one set, so none may repeat
    // another.
    std::set<std::string> names_;
};

// Hands back both the file's own bytes and the decoded picture. Callers that store the bytes
// unchanged still need the decoding, for the size and as proof that the bytes are a picture.
bool Builder::ReadPicture(const std::string& entry, json_object* path, std::vector<uint8_t>* bytes,
                          eng::Image* image) {
    if (!path || !json_object_is_type(path, json_type_string)) return Bad(entry, "needs a path");
    const std::string full = base_ + "/" + json_object_get_string(path);
    if (!ReadFile(full, bytes)) return Bad(entry, "cannot read " + full);
    std::string why;
    if (!eng::DecodeImage(bytes->data(), bytes->size(), image, &why)) return Bad(entry, "not a picture: " + why);
    return true;
}

// Two ways in. With "rgba" one picture is split into a JPEG for colour and a grey PNG for alpha;
// otherwise the "color" and "alpha" files are stored byte for byte. When both forms are given,
// "rgba" wins and the others are not read.
bool Builder::LoadImage(size_t i, json_object* spec) {
    const std::string entry = "images[" + std::to_string(i) + "]";
    Picture picture;
    eng::Image colour;
    if (json_object* rgba = Get(spec, "rgba")) {
        std::vector<uint8_t> source;
        if (!ReadPicture(entry + ".rgba", rgba, &source, &colour)) return false;
        int64_t quality;
        if (!GetInt(spec, "quality", 90, &quality) || quality < 1 || quality > 100)
            return Bad(entry + ".quality", "must be 1 to 100");
        // The cast comes before the multiplication, so the product is worked out in size_t and not
        // in int.
        std::vector<uint8_t> grey(static_cast<size_t>(colour.width) * colour.height);
        // Pixels are four bytes with alpha last, so pixel 2 has its alpha at byte 2 * 4 + 3 = 11.
        for (size_t p = 0; p < grey.size(); ++p) grey[p] = colour.rgba[p * 4 + 3];
        ::EncodeJpeg(colour.rgba, colour.width, colour.height, static_cast<int>(quality), &picture.bytes.colour);
        if (!::EncodeGreyPng(grey, colour.width, colour.height, &picture.bytes.alpha))
            return Bad(entry, "cannot encode the alpha picture");
    } else {
        // "color" is required in this form: if it is missing, Get gives null and ReadPicture
        // reports that a path is needed. "alpha" may be left out, and the alpha bytes then stay
        // empty.
        if (!ReadPicture(entry + ".color", Get(spec, "color"), &picture.bytes.colour, &colour)) return false;
        if (json_object* alphaPath = Get(spec, "alpha")) {
            eng::Image alpha;
            if (!ReadPicture(entry + ".alpha", alphaPath, &picture.bytes.alpha, &alpha)) return false;
            if (alpha.width != colour.width || alpha.height != colour.height)
                return Bad(entry, "colour and alpha pictures differ in size");
        }
    }
    picture.width = colour.width;
    picture.height = colour.height;
    // Pictures are added in manifest order and never skipped, so a frame's "image" number is an
    // index into this list.
    pictures.push_back(std::move(picture));
    return true;
}

// Also takes the name, so call it just once for each new name; a second call with the same one
// reports a duplicate. The length is in bytes, so a letter outside ASCII counts for more than one
// in UTF-8.
bool Builder::CheckName(const std::string& entry, const std::string& name) {
    if (name.empty()) return Bad(entry, "empty name");
    if (name.size() > kMaxName) return Bad(entry, "name \"" + name + "\" is over 63 bytes");
    if (!names_.insert(name).second) return Bad(entry, "name \"" + name + "\" is used twice");
    return true;
}

// Needs the pictures loaded, as each frame is checked against the size of the one it names. The
// record joins file only after all its frames have passed.
bool Builder::LoadAnimation(size_t i, json_object* spec) {
    std::string entry = "animations[" + std::to_string(i) + "]";
    json_object* name = Get(spec, "name");
    if (!name || !json_object_is_type(name, json_type_string)) return Bad(entry, "needs a name");
    csprite::AnimationRecord anim;
    anim.name = json_object_get_string(name);
    // Later messages carry the name as well, as in "animations[2] (walk).loop: must be 0 to 255".
    entry += " (" + anim.name + ")";
    if (!CheckName(entry, anim.name)) return false;
    if (json_object* mirror = Get(spec, "mirror")) {
        if (!json_object_is_type(mirror, json_type_string)) return Bad(entry + ".mirror", "must be a name");
        anim.mirror = true;
        anim.mirrorName = json_object_get_string(mirror);
        // The mirror's name enters the same set, so it cannot equal the animation's own name, and
        // aliases and hits may refer to it.
        if (!CheckName(entry + ".mirror", anim.mirrorName)) return false;
    }
    int64_t loop, unit;
    if (!GetInt(spec, "loop", 0, &loop) || loop < 0 || loop > 255) return Bad(entry + ".loop", "must be 0 to 255");
    if (!GetInt(spec, "unit", 100, &unit) || unit < 0 || unit > UINT32_MAX)
        return Bad(entry + ".unit", "must be 0 to 4294967295");
    // The range checks just above make these narrowing casts keep the full value.
    anim.loopType = static_cast<uint8_t>(loop);
    anim.unitMs = static_cast<uint32_t>(unit);
    // Without "sort" the record keeps its own default values.
    if (json_object* sort = Get(spec, "sort")) {
        if (!json_object_is_type(sort, json_type_array) || json_object_array_length(sort) != 2)
            return Bad(entry + ".sort", "must be [x, y]");
        anim.sortX = static_cast<int16_t>(json_object_get_int(json_object_array_get_idx(sort, 0)));
        anim.sortY = static_cast<int16_t>(json_object_get_int(json_object_array_get_idx(sort, 1)));
    }
    json_object* frames = Get(spec, "frames");
    if (!frames || !json_object_is_type(frames, json_type_array)) return Bad(entry + ".frames", "must be a list");
    const size_t count = json_object_array_length(frames);
    if (count > kMaxFrames) return Bad(entry + ".frames", "more than 255 frames");
    for (size_t f = 0; f < count; ++f) {
        const std::string at = entry + ".frames[" + std::to_string(f) + "]";
        json_object* frame = json_object_array_get_idx(frames, f);
        int64_t image, x, y, w, h, time;
        double ox, oy;
        // The sign is tested before the cast to size_t, which would turn -1 into a huge number.
        // The -1 fallback makes a missing "image" fail here too.
        if (!GetInt(frame, "image", -1, &image) || image < 0 || static_cast<size_t>(image) >= pictures.size())
            return Bad(at + ".image", "names no image");
        if (!GetInt(frame, "x", 0, &x) || !GetInt(frame, "y", 0, &y) || !GetInt(frame, "w", 0, &w) ||
            !GetInt(frame, "h", 0, &h) || !GetInt(frame, "time", 0, &time) || !GetDouble(frame, "ox", &ox) ||
            !GetDouble(frame, "oy", &oy))
            return Bad(at, "x, y, w, h, ox, oy and time must be numbers");
        const Picture& picture = pictures[static_cast<size_t>(image)];
        // Width and height may be negative, and the rectangle then reaches back from x or y. With
        // x = 40 and w = -16 it covers 24 to 40, so the edges are sorted before they are compared
        // with the picture.
        const int64_t x0 = std::min(x, x + w), x1 = std::max(x, x + w);
        const int64_t y0 = std::min(y, y + h), y1 = std::max(y, y + h);
        // Besides staying inside the picture, w and h have to fit the int16_t fields of the
        // record, sign included.
        if (x0 < 0 || y0 < 0 || x1 > picture.width || y1 > picture.height || w < INT16_MIN || w > INT16_MAX ||
            h < INT16_MIN || h > INT16_MAX)
            return Bad(at, "the rectangle leaves its picture");
        if (time < 0 || time > UINT32_MAX) return Bad(at + ".time", "must be 0 to 4294967295");
        csprite::FrameRecord record;
        record.image = static_cast<uint16_t>(image);
        // Positions are stored as fractions of the picture: x = 40 in a picture 64 wide becomes
        // 0.625. For a negative width this is still the given x, not the smaller edge. Width and
        // height stay in pixels.
        record.left = static_cast<float>(static_cast<double>(x) / picture.width);
        record.top = static_cast<float>(static_cast<double>(y) / picture.height);
        record.offsetX = static_cast<float>(ox);
        record.offsetY = static_cast<float>(oy);
        record.width = static_cast<int16_t>(w);
        record.height = static_cast<int16_t>(h);
        record.playTime = static_cast<uint32_t>(time);
        anim.frames.push_back(record);
    }
    file.animations.push_back(std::move(anim));
    return true;
}

// The order matters: frames refer to images, and aliases and hits refer to animations, so each
// part is loaded after what it points to. "images" must be present, even if empty; the other three
// lists may be left out.
bool Builder::Load(json_object* root) {
    if (!root || !json_object_is_type(root, json_type_object)) return Bad("manifest", "must be a JSON object");
    int64_t scale;
    if (!GetInt(root, "scale", 0, &scale) || scale < 0 || scale > UINT32_MAX)
        return Bad("scale", "must be 0 to 4294967295");
    file.scale = static_cast<uint32_t>(scale);
    json_object* images = Get(root, "images");
    if (!images || !json_object_is_type(images, json_type_array)) return Bad("images", "must be a list");
    if (json_object_array_length(images) > kMaxRecords) return Bad("images", "more than 65535 records");
    for (size_t i = 0; i < json_object_array_length(images); ++i)
        if (!LoadImage(i, json_object_array_get_idx(images, i))) return false;
    json_object* animations = Get(root, "animations");
    if (animations && !json_object_is_type(animations, json_type_array)) return Bad("animations", "must be a list");
    const size_t animationCount = animations ? json_object_array_length(animations) : 0;
    if (animationCount > kMaxRecords) return Bad("animations", "more than 65535 records");
    for (size_t i = 0; i < animationCount; ++i)
        if (!LoadAnimation(i, json_object_array_get_idx(animations, i))) return false;
    // A copy taken before the aliases add their own names to names_. Aliases and hits can thus
    // refer to animations and mirrors but not to an alias: with "run" standing for "walk", an
    // alias "jog" for "run" is refused, whatever their order.
    const std::set<std::string> animationNames = names_;
    if (json_object* aliases = Get(root, "aliases")) {
        if (!json_object_is_type(aliases, json_type_object)) return Bad("aliases", "must be an object");
        if (static_cast<size_t>(json_object_object_length(aliases)) > kMaxRecords)
            return Bad("aliases", "more than 65535 records");
        json_object_object_foreach(aliases, alias, target) {
            const std::string entry = std::string("aliases.") + alias;
            // A JSON null arrives as a null pointer, which is not of string type, so it is refused
            // here before the string is read.
            if (!json_object_is_type(target, json_type_string)) return Bad(entry, "must name an animation");
            if (!CheckName(entry, alias)) return false;
            const std::string to = json_object_get_string(target);
            if (!animationNames.count(to)) return Bad(entry, "names no animation: " + to);
            file.aliases.push_back(csprite::AliasRecord{alias, to});
        }
    }
    if (json_object* hits = Get(root, "hits")) {
        if (!json_object_is_type(hits, json_type_array)) return Bad("hits", "must be a list");
        for (size_t i = 0; i < json_object_array_length(hits); ++i) {
            const std::string entry = "hits[" + std::to_string(i) + "]";
            json_object* spec = json_object_array_get_idx(hits, i);
            json_object* name = Get(spec, "name");
            if (!name || !json_object_is_type(name, json_type_string)) return Bad(entry, "needs a name");
            csprite::HitGroup group;
            group.name = json_object_get_string(name);
            // The name refers to an animation and does not make a new one, so it skips CheckName,
            // and several hit groups may share one animation.
            if (!animationNames.count(group.name)) return Bad(entry, "names no animation: " + group.name);
            int64_t value, flag;
            if (!GetInt(spec, "value", 0, &value) || value < 0 || value > UINT32_MAX)
                return Bad(entry + ".value", "must be 0 to 4294967295");
            if (!GetInt(spec, "flag", 0, &flag) || flag < 0 || flag > 255) return Bad(entry + ".flag", "must be 0 to 255");
            group.value = static_cast<uint32_t>(value);
            group.flag = static_cast<uint8_t>(flag);
            json_object* rects = Get(spec, "rects");
            if (rects && !json_object_is_type(rects, json_type_array)) return Bad(entry + ".rects", "must be a list");
            // A missing "rects" gives a group without rectangles: the null test in the condition
            // ends the loop before the length is asked for.
            for (size_t r = 0; rects && r < json_object_array_length(rects); ++r) {
                json_object* rect = json_object_array_get_idx(rects, r);
                if (!json_object_is_type(rect, json_type_array) || json_object_array_length(rect) != 4)
                    return Bad(entry + ".rects[" + std::to_string(r) + "]", "must be [x, y, w, h]");
                csprite::HitRect out;
                // Lists the fields in the order of the JSON array, so that element k lands in its
                // own field; element 3 is the height.
                uint32_t* fields[4] = {&out.x, &out.y, &out.width, &out.height};
                for (size_t k = 0; k < 4; ++k)
                    *fields[k] = static_cast<uint32_t>(json_object_get_int64(json_object_array_get_idx(rect, k)));
                group.rects.push_back(out);
            }
            file.hits.push_back(std::move(group));
        }
    }
    return true;
}

}  // namespace

// Nothing is written until the whole manifest has been accepted, so a refused manifest leaves an
// earlier output file as it was.
int Build(const std::string& out, const std::string& manifest) {
    std::vector<uint8_t> text;
    if (!ReadFile(manifest, &text)) return Fail("cannot read " + manifest);
    // json_tokener_parse expects a C string, and ReadFile adds no terminating zero.
    text.push_back(0);
    json_object* root = json_tokener_parse(reinterpret_cast<const char*>(text.data()));
    if (!root) return Fail(manifest + ": not JSON");
    Builder builder(Dir(manifest));
    // The result is kept so that the JSON tree is released on both paths. That can happen before
    // writing, because the Builder holds copies of the strings and numbers and no pointer into the
    // tree.
    const bool ok = builder.Load(root);
    json_object_put(root);
    if (!ok) return Fail(builder.error);
    std::vector<csprite::PictureBytes> pictures;
    // Moves the bytes out in the same order, which keeps the image numbers in the frames valid.
    // builder.pictures holds no usable bytes afterwards.
    for (Picture& p : builder.pictures) pictures.push_back(std::move(p.bytes));
    if (!WriteFile(out, csprite::Write(builder.file, pictures))) return Fail("cannot write " + out);
    return kOk;
}

}  // namespace cspritetool
