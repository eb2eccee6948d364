// Building a map file from its description.
#include <zlib.h>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "MapDescription.h"

namespace {

// Turns a map description into the bytes of a map file. Build first splits the text into Line
// records and counts what the "auto" fields stand for, because a scene line holds counts of items
// that may come after it. It then goes through the lines in order and appends their fields to one
// Payload. The helpers report a bad line through Fail, which leaves its text in error_, and Build
// checks error_ once that loop has ended. Last, the payload is compressed and put behind a 12-byte
// header.
struct Line {
    int number = 0;
    std::vector<std::string> fields;
};

// Splits one line into fields; false with why on a broken quote or escape.
bool Tokenise(const std::string& text, std::vector<std::string>* fields, std::string* why) {
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
        } else if (c == '#') {
            break;
        } else if (c == '"') {
            // Blanks and '#' are plain text inside quotes, and the field is stored even when
            // empty, so "" still counts as a field.
            std::string field;
            ++i;
            bool closed = false;
            while (i < text.size()) {
                const char d = text[i++];
                if (d == '"') {
                    closed = true;
                    break;
                }
                if (d != '\\') {
                    field += d;
                    continue;
                }
                if (i >= text.size()) break;
                const char e = text[i++];
                if (e == '"' || e == '\\') {
                    field += e;
                } else if (e == 'x' && i + 2 <= text.size() && std::isxdigit(static_cast<unsigned char>(text[i])) &&
                           std::isxdigit(static_cast<unsigned char>(text[i + 1]))) {
                    // Both digits were checked above, so \x41 gives the byte 0x41 and i moves past
                    // them.
                    field += static_cast<char>(std::strtol(text.substr(i, 2).c_str(), nullptr, 16));
                    i += 2;
                } else {
                    *why = "bad escape in a quoted field";
                    return false;
                }
            }
            if (!closed) {
                *why = "unterminated quoted field";
                return false;
            }
            fields->push_back(field);
        } else {
            // A '#' ends an unquoted field even without a blank before it: ab#c gives the field
            // ab, and the rest is a comment.
            const size_t end = text.find_first_of(" \t\r#", i);
            fields->push_back(text.substr(i, end == std::string::npos ? std::string::npos : end - i));
            i = end == std::string::npos ? text.size() : end;
        }
    }
    return true;
}

// Collects bytes in the file's layout, with the low byte first whatever the host's order:
// u32(0x01020304) appends 04 03 02 01. Signed values and floats pass through u32 as their bit
// patterns.
class Payload {
public:
    void i32(int32_t v) { u32(static_cast<uint32_t>(v)); }
    void u32(uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    void u16(uint16_t v) {
        bytes.push_back(static_cast<uint8_t>(v));
        bytes.push_back(static_cast<uint8_t>(v >> 8));
    }
    void f32(float v) {
        uint32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        u32(bits);
    }
    // A string is its 32-bit byte length followed by the bytes, without a terminator, so "ab"
    // takes 6 bytes.
    void str(const std::string& s) {
        u32(static_cast<uint32_t>(s.size()));
        bytes.insert(bytes.end(), s.begin(), s.end());
    }
    std::vector<uint8_t> bytes;
};

// Holds the state of a single build. Nothing clears lines_, error_ or the scene size, so another
// description needs a new Builder, as BuildMapFile makes.
class Builder {
public:
    bool Build(const std::string& description, std::vector<uint8_t>* file, std::string* error);

private:
    bool Fail(const Line& line, const std::string& why) {
        error_ = "line " + std::to_string(line.number) + ": " + why;
        return false;
    }
    // The caller must check the field count first, since i is used as it is. Base 0 lets the same
    // value be written as 16, 0x10 or 020. errno is cleared beforehand because strtoll sets it on
    // overflow but does not reset it on success.
    bool Integer(const Line& line, size_t i, int64_t min, int64_t max, int64_t* out) {
        const std::string& f = line.fields[i];
        char* end = nullptr;
        errno = 0;
        const long long v = std::strtoll(f.c_str(), &end, 0);
        if (f.empty() || *end || errno || v < min || v > max) return Fail(line, "field " + std::to_string(i) + " \"" + f + "\" is not an integer in range");
        *out = v;
        return true;
    }
    bool Float(const Line& line, size_t i, float* out) {
        const std::string& f = line.fields[i];
        char* end = nullptr;
        const float v = std::strtof(f.c_str(), &end);
        if (f.empty() || *end) return Fail(line, "field " + std::to_string(i) + " \"" + f + "\" is not a number");
        *out = v;
        return true;
    }
    bool I32(const Line& line, size_t i, Payload& p) {
        int64_t v;
        if (!Integer(line, i, INT32_MIN, INT32_MAX, &v)) return false;
        p.i32(static_cast<int32_t>(v));
        return true;
    }
    bool F32(const Line& line, size_t i, Payload& p) {
        float v;
        if (!Float(line, i, &v)) return false;
        p.f32(v);
        return true;
    }
    // A count field: a number, or "auto" for counted.
    bool Count(const Line& line, size_t i, int64_t counted, Payload& p) {
        if (line.fields[i] == "auto") {
            p.i32(static_cast<int32_t>(counted));
            return true;
        }
        return I32(line, i, p);
    }
    // count includes the item name in fields[0], so the message takes 1 off both numbers: a water
    // line is checked against 5 and reported as taking 4.
    bool Fields(const Line& line, size_t count) {
        if (line.fields.size() == count) return true;
        return Fail(line, line.fields[0] + " takes " + std::to_string(count - 1) + " fields, not " +
                              std::to_string(line.fields.size() - 1));
    }
    bool Tile(const Line& line, Payload& p);
    bool ZoneGrid(const Line& line, size_t lineIndex, Payload& p);

    std::vector<Line> lines_;
    std::string error_;
    int64_t sceneWidth_ = 0, sceneHeight_ = 0;
};

// Sprites and particles share this layout: an i32, a string, eight i32, two floats and an i32, 52
// bytes plus the string's length. Each call appends at once, so the order of the calls is the
// order in the file.
bool Builder::Tile(const Line& line, Payload& p) {
    if (!Fields(line, 14)) return false;
    if (!I32(line, 1, p)) return false;
    p.str(line.fields[2]);
    for (size_t i = 3; i <= 10; ++i) {
        if (!I32(line, i, p)) return false;
    }
    return F32(line, 11, p) && F32(line, 12, p) && I32(line, 13, p);
}

// Writes the grid with the cells of the cell lines that follow it.
bool Builder::ZoneGrid(const Line& line, size_t lineIndex, Payload& p) {
    // A cell spans 32 units per side, rounded up so that a partial cell at the edge counts: a
    // width of 100 gives (100 + 31) / 32 = 4 columns, and 96 gives 3. Explicit COLUMNS and ROWS
    // replace these values.
    int64_t columns = (sceneWidth_ + 31) / 32, rows = (sceneHeight_ + 31) / 32;
    if (line.fields.size() == 3) {
        if (!Integer(line, 1, 0, 65536, &columns) || !Integer(line, 2, 0, 65536, &rows)) return false;
    } else if (line.fields.size() != 1) {
        return Fail(line, "zonegrid takes no fields or COLUMNS ROWS");
    }
    // Tested before the allocation, since two fields of 65536 would ask for 2^32 one-byte cells;
    // the limit is 64 * 2^20.
    if (columns * rows > (int64_t{64} << 20)) return Fail(line, "zone grid too large");
    std::vector<uint8_t> grid(static_cast<size_t>(columns * rows), 0);
    // Takes the unbroken run of cell lines after the grid. Cells not listed stay 0, and a cell
    // listed twice keeps its last flags.
    for (size_t k = lineIndex + 1; k < lines_.size() && lines_[k].fields[0] == "cell"; ++k) {
        const Line& cell = lines_[k];
        int64_t x, y, flags;
        if (!Fields(cell, 4) || !Integer(cell, 1, 0, columns - 1, &x) || !Integer(cell, 2, 0, rows - 1, &y) ||
            !Integer(cell, 3, 0, 255, &flags))
            return false;
        // Cells are stored column by column: with 3 rows, x = 2 and y = 1 land at 2 * 3 + 1 = 7.
        grid[static_cast<size_t>(x * rows + y)] = static_cast<uint8_t>(flags);
    }
    p.bytes.insert(p.bytes.end(), grid.begin(), grid.end());
    return true;
}

bool Builder::Build(const std::string& description, std::vector<uint8_t>* file, std::string* error) {
    std::istringstream in(description);
    int number = 0;
    for (std::string text; std::getline(in, text);) {
        Line line;
        line.number = ++number;
        std::string why;
        if (!Tokenise(text, &line.fields, &why)) {
            *error = "line " + std::to_string(number) + ": " + why;
            return false;
        }
        // Lines without fields are dropped, so fields[0] exists in each stored line. They were
        // still numbered, so messages match the lines of the text.
        if (!line.fields.empty()) lines_.push_back(std::move(line));
    }
    // What "auto" counts.
    int64_t sprites = 0, particles = 0, waters = 0, grids = 0;
    for (const Line& line : lines_) {
        const std::string& kind = line.fields[0];
        sprites += kind == "sprite";
        particles += kind == "particle";
        waters += kind == "water";
        grids += kind == "grid";
        // The scene's size is needed early to work out a default zone grid; height comes before
        // width in the line.
        if (kind == "scene" && line.fields.size() == 15) {
            sceneHeight_ = std::strtoll(line.fields[3].c_str(), nullptr, 0);
            sceneWidth_ = std::strtoll(line.fields[4].c_str(), nullptr, 0);
        }
    }
    // Fills the scene's third auto count from the first zonegrid line, with the same rounding as
    // ZoneGrid: a scene 100 wide and 64 high gives 4 * 2 = 8 bytes. Without such a line it stays
    // 0.
    int64_t zoneBytes = 0;
    for (const Line& line : lines_) {
        if (line.fields[0] != "zonegrid") continue;
        int64_t c = (sceneWidth_ + 31) / 32, r = (sceneHeight_ + 31) / 32;
        if (line.fields.size() == 3) {
            c = std::strtoll(line.fields[1].c_str(), nullptr, 0);
            r = std::strtoll(line.fields[2].c_str(), nullptr, 0);
        }
        zoneBytes = c * r;
        break;
    }

    std::string magic = "PAMS";
    uint32_t version = MapFile::kVersion;
    bool autoSize = true;
    uint32_t declared = 0;
    // -1 stands for no truncate line, which keeps it apart from a request to cut to 0 bytes.
    int64_t truncateTo = -1;
    Payload p;
    // Items go into the payload in the order of the description. The breaks that leave this loop
    // come after a Fail, so error_ tells afterwards whether it ended early.
    for (size_t i = 0; i < lines_.size(); ++i) {
        const Line& line = lines_[i];
        const std::string& kind = line.fields[0];
        if (kind == "header") {
            if (!Fields(line, 4)) break;
            if (line.fields[1].size() != 4) {
                Fail(line, "the magic takes four bytes");
                break;
            }
            magic = line.fields[1];
            int64_t v;
            if (!Integer(line, 2, 0, UINT32_MAX, &v)) break;
            version = static_cast<uint32_t>(v);
            autoSize = line.fields[3] == "auto";
            if (!autoSize) {
                if (!Integer(line, 3, 0, UINT32_MAX, &v)) break;
                declared = static_cast<uint32_t>(v);
            }
        } else if (kind == "scene") {
            if (!Fields(line, 15)) break;
            if (!I32(line, 1, p)) break;
            p.str(line.fields[2]);
            // ok carries a failure out of the inner loop, where a break would end that loop alone.
            bool ok = true;
            for (size_t k = 3; ok && k <= 7; ++k) ok = I32(line, k, p);
            ok = ok && Count(line, 8, sprites, p) && Count(line, 9, particles, p) && Count(line, 10, zoneBytes, p) &&
                 I32(line, 11, p) && Count(line, 12, waters, p) && Count(line, 13, grids, p);
            if (!ok) break;
            p.str(line.fields[14]);
        } else if (kind == "minimap") {
            if (!Fields(line, 4) || !I32(line, 1, p) || !I32(line, 2, p)) break;
            p.str(line.fields[3]);
        } else if (kind == "background") {
            if (!Fields(line, 9)) break;
            p.str(line.fields[1]);
            if (!I32(line, 2, p) || !I32(line, 3, p) || !F32(line, 4, p) || !I32(line, 5, p) || !I32(line, 6, p) ||
                !I32(line, 7, p) || !I32(line, 8, p))
                break;
        } else if (kind == "grid") {
            if (!Fields(line, 8)) break;
            int64_t v;
            bool ok = true;
            for (size_t k = 1; ok && k <= 6; ++k) {
                ok = Integer(line, k, 0, 65535, &v);
                if (ok) p.u16(static_cast<uint16_t>(v));
            }
            if (!ok || !Integer(line, 7, 0, UINT32_MAX, &v)) break;
            p.u32(static_cast<uint32_t>(v));
        } else if (kind == "sprite" || kind == "particle") {
            if (!Tile(line, p)) break;
        } else if (kind == "water") {
            if (!Fields(line, 5)) break;
            p.str(line.fields[1]);
            if (!F32(line, 2, p)) break;
            p.str(line.fields[3]);
            if (!F32(line, 4, p)) break;
        } else if (kind == "zonegrid") {
            if (!ZoneGrid(line, i, p)) break;
        } else if (kind == "cell") {
            // ZoneGrid has already written the values, so this branch adds no bytes and checks
            // only the position. Without it, a stray cell line would be dropped silently.
            if (i == 0 || (lines_[i - 1].fields[0] != "zonegrid" && lines_[i - 1].fields[0] != "cell")) {
                Fail(line, "a cell line belongs right after zonegrid or another cell");
                break;
            }
        } else if (kind == "raw") {
            if (!Fields(line, 2) || line.fields[1].size() % 2) {
                Fail(line, "raw takes one field of hex digit pairs");
                break;
            }
            const std::string& hex = line.fields[1];
            bool ok = true;
            // Each pair of digits becomes one byte at this point of the payload: 0aff appends 0A
            // and FF. The auto counts take no notice of raw bytes.
            for (size_t k = 0; ok && k < hex.size(); k += 2) {
                ok = std::isxdigit(static_cast<unsigned char>(hex[k])) && std::isxdigit(static_cast<unsigned char>(hex[k + 1]));
                if (ok) p.bytes.push_back(static_cast<uint8_t>(std::strtol(hex.substr(k, 2).c_str(), nullptr, 16)));
            }
            if (!ok) {
                Fail(line, "raw takes one field of hex digit pairs");
                break;
            }
        } else if (kind == "truncate") {
            int64_t n;
            if (!Fields(line, 2) || !Integer(line, 1, 0, INT32_MAX, &n)) break;
            truncateTo = n;
        } else {
            Fail(line, "unknown item \"" + kind + "\"");
            break;
        }
    }
    if (!error_.empty()) {
        *error = error_;
        return false;
    }
    // The automatic size is taken before the cut: a payload of 100 bytes with truncate 40 gets a
    // header declaring 100 over data that inflates to 40. A truncate beyond the end changes
    // nothing.
    if (autoSize) declared = static_cast<uint32_t>(p.bytes.size());
    if (truncateTo >= 0 && static_cast<size_t>(truncateTo) < p.bytes.size()) p.bytes.resize(static_cast<size_t>(truncateTo));

    // compressBound sizes the buffer for the worst case. compress2 then sets compressedSize to the
    // real length, and only that many bytes go into the file.
    uLongf compressedSize = compressBound(static_cast<uLong>(p.bytes.size()));
    std::vector<uint8_t> compressed(compressedSize);
    if (compress2(compressed.data(), &compressedSize, p.bytes.data(), static_cast<uLong>(p.bytes.size()), 9) != Z_OK) {
        *error = "compression failed";
        return false;
    }
    // This is the first write to *file, so a failed build leaves the caller's vector as it was.
    // Magic, version and declared size take four bytes each, which puts the zlib stream at offset
    // 12.
    file->assign(magic.begin(), magic.end());
    Payload head;
    head.u32(version);
    head.u32(declared);
    file->insert(file->end(), head.bytes.begin(), head.bytes.end());
    file->insert(file->end(), compressed.begin(), compressed.begin() + static_cast<long>(compressedSize));
    return true;
}

}  // namespace

bool BuildMapFile(const std::string& description, std::vector<uint8_t>* file, std::string* error) {
    Builder builder;
    return builder.Build(description, file, error);
}
