// Dumping a read map as a description that builds the same payload again.
#include <cstdio>
#include <sstream>

#include "MapDescription.h"

namespace {

// Nine significant digits are enough for a finite float to come back from decimal text with the
// same bits. 0.1f prints as 0.100000001, and 1.0f stays short as 1.
std::string Float(float value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.9g", static_cast<double>(value));
    return buffer;
}

// Sprites and particles share this field order, and only the leading word tells them apart. The
// order has to match what the description parser expects for both.
void WriteTile(std::ostringstream& out, const char* kind, const TileSpriteInfo& t) {
    out << kind << ' ' << t.type << ' ' << QuoteField(t.resource) << ' ' << t.layer << ' ' << t.px << ' ' << t.py
        << ' ' << t.x0 << ' ' << t.y0 << ' ' << t.x1 << ' ' << t.y1 << ' ' << t.rotation << ' ' << Float(t.scaleX)
        << ' ' << Float(t.scaleY) << ' ' << t.showLevel << '\n';
}

}  // namespace

// Returns the text bare only if every byte is printable ASCII other than space, quote, backslash
// and #. Empty text becomes a pair of quotes, so the field still holds its place on the line. For
// example, a b becomes "a b" with its quotes, while a_b is left alone.
std::string QuoteField(const std::string& text) {
    bool plain = !text.empty();
    for (unsigned char c : text) plain = plain && c > 0x20 && c < 0x7f && c != '"' && c != '\\' && c != '#';
    if (plain) return text;
    std::string out = "\"";
    // The unsigned type matters: a byte such as 0xe9 has to reach %02x as e9. A sign-extended
    // value would print more digits than the five-byte escape buffer holds.
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c >= 0x7f) {
            char escape[5];
            std::snprintf(escape, sizeof escape, "\\x%02x", c);
            out += escape;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

std::string DescribeMapFile(const MapFile& map) {
    std::ostringstream out;
    const MapSceneInfo& s = map.scene;
    // The declared size is printed as the map holds it, not worked out again from the content
    // below.
    out << "header PAMS " << MapFile::kVersion << ' ' << map.declaredSize << '\n';
    out << "scene " << s.tileSize << ' ' << QuoteField(s.slicePrefix) << ' ' << s.height << ' ' << s.width << ' '
        << s.unused[0] << ' ' << s.unused[1] << ' ' << s.unused[2] << ' ' << s.spriteCount << ' ' << s.particleCount
        << ' ' << s.zoneSize << ' ' << s.unused4 << ' ' << s.waterCount << ' ' << s.gridCount << ' '
        << QuoteField(s.brushList) << '\n';
    out << "minimap " << map.miniMap.height << ' ' << map.miniMap.width << ' ' << QuoteField(map.miniMap.resource)
        << '\n';
    const BackGroundInfo& b = map.background;
    out << "background " << QuoteField(b.name) << ' ' << b.i1 << ' ' << b.i2 << ' ' << Float(b.f) << ' ' << b.i3
        << ' ' << b.i4 << ' ' << b.i5 << ' ' << b.i6 << '\n';
    for (const SGridInfo& g : map.grids) {
        out << "grid " << g.x << ' ' << g.y << ' ' << g.layers[0] << ' ' << g.layers[1] << ' ' << g.layers[2] << ' '
            << g.layers[3] << ' ' << g.flags << '\n';
    }
    for (const TileSpriteInfo& t : map.sprites) WriteTile(out, "sprite", t);
    for (const TileSpriteInfo& t : map.particles) WriteTile(out, "particle", t);
    for (const WaterObjectData& w : map.waters) {
        out << "water " << QuoteField(w.name) << ' ' << Float(w.param) << ' ' << QuoteField(w.cells) << ' '
            << Float(w.speed) << '\n';
    }
    // Cells with zero flags are left out, so a cell without a line counts as zero. The dimensions
    // line still appears when all cells are zero, which keeps an all-zero grid distinct from no
    // grid.
    if (!map.zoneGrid.empty()) {
        out << "zonegrid " << map.zoneColumns << ' ' << map.zoneRows << '\n';
        for (int x = 0; x < map.zoneColumns; ++x) {
            for (int y = 0; y < map.zoneRows; ++y) {
                // The grid is stored column by column, so x is scaled by the row count. With 3
                // rows, cell (2, 1) is at 2 * 3 + 1 = 7.
                const uint8_t flags = map.zoneGrid[static_cast<size_t>(x) * map.zoneRows + y];
                if (flags) out << "cell " << x << ' ' << y << ' ' << int(flags) << '\n';
            }
        }
    }
    // Trailing bytes go out as one unbroken run of two-digit hex, so 0x0a 0xff becomes "raw 0aff".
    if (!map.trailing.empty()) {
        out << "raw ";
        for (uint8_t byte : map.trailing) {
            char hex[3];
            std::snprintf(hex, sizeof hex, "%02x", byte);
            out << hex;
        }
        out << '\n';
    }
    return out.str();
}
