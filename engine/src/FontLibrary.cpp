// Fonts by name and the text rasteriser over FreeType.
#include "eng/FontLibrary.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "eng/Services.h"
#include "eng/Utf8.h"

#ifndef ENG_BUILD_FONT_DIRS
// Folders separated by colons, split up in the FontLibrary constructor.
#define ENG_BUILD_FONT_DIRS ""
#endif

namespace eng {

// Owns its FT_Face, so it must be destroyed before the FT_Library it was opened with.
struct FontLibrary::Face {
    std::string path;
    FT_Face face = nullptr;
    ~Face() {
        if (face) FT_Done_Face(face);
    }
};

namespace {

// The order is the preference within one folder: a .ttf wins over an .otf of the same name.
// Matching is case-sensitive.
const char* const kFontExtensions[] = {".ttf", ".otf", ".ttc"};

bool IsFile(const std::string& path) {
    struct stat info{};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool EndsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

bool IsFontFileName(const std::string& name) {
    for (const char* extension : kFontExtensions) {
        if (EndsWith(name, extension)) return true;
    }
    return false;
}

// A name that could leave the folder it is looked up in.
bool EscapesFolder(const std::string& name) {
    if (name.empty() || name.front() == '/') return true;
    size_t start = 0;
    // Checks whole path components: "a/../b" is refused, "a..b" is not. The loop runs while start
    // equals the size too, which covers an empty last component after a trailing slash.
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string::npos) end = name.size();
        if (name.compare(start, end - start, "..") == 0) return true;
        start = end + 1;
    }
    return false;
}

std::string Join(const std::string& dir, const std::string& name) {
    if (dir.empty()) return name;
    return dir.back() == '/' ? dir + name : dir + "/" + name;
}

// FreeType's 26.6 values hold 64 units to the pixel; 65 units round up to 2 pixels.
int Ceil26_6(FT_Pos value) {
    return static_cast<int>((value + 63) >> 6);
}

// Nearest pixel: 95 units give 1, 96 give 2.
int Round26_6(FT_Pos value) {
    return static_cast<int>((value + 32) >> 6);
}

// One character ready to draw: its cell width and its bitmap's place in the cell.
struct Cell {
    int width = 0;
    int left = 0, top = 0;  // bitmap offset from the cell's left edge and the baseline
    int bitmapWidth = 0, bitmapRows = 0;
    std::vector<uint8_t> bitmap;
};

bool SetSize(FT_Face face, float size) {
    // At 72 dpi a point is a pixel, so size is in pixels: 12.5 becomes 800 units. A size that
    // rounds to zero units is refused.
    const FT_F26Dot6 height = static_cast<FT_F26Dot6>(std::lround(size * 64));
    return height > 0 && FT_Set_Char_Size(face, 0, height, 72, 72) == 0;
}

// Renders glyph index of face into cell; false when FreeType refuses it.
bool RenderCell(FT_Face face, FT_UInt index, bool embolden, Cell* cell) {
    // Embedded bitmaps are skipped so that scalable fonts yield an outline, which emboldening
    // needs. It has to happen before FT_Render_Glyph(), which turns the outline into pixels.
    if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) != 0) return false;
    FT_GlyphSlot slot = face->glyph;
    if (embolden && slot->format == FT_GLYPH_FORMAT_OUTLINE) FT_GlyphSlot_Embolden(slot);
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return false;
    const FT_Bitmap& bitmap = slot->bitmap;
    cell->width = std::max(0, Round26_6(slot->advance.x));
    cell->left = slot->bitmap_left;
    cell->top = slot->bitmap_top;
    cell->bitmapWidth = static_cast<int>(bitmap.width);
    cell->bitmapRows = static_cast<int>(bitmap.rows);
    cell->bitmap.assign(static_cast<size_t>(cell->bitmapWidth) * cell->bitmapRows, 0);
    for (int row = 0; row < cell->bitmapRows; ++row) {
        // Rows in FreeType's buffer are pitch bytes apart, which can differ from the width, so
        // they are copied one by one into a tightly packed bitmap.
        const unsigned char* source = bitmap.buffer + static_cast<ptrdiff_t>(row) * bitmap.pitch;
        std::copy(source, source + cell->bitmapWidth, cell->bitmap.begin() + static_cast<ptrdiff_t>(row) * cell->bitmapWidth);
    }
    return true;
}

std::vector<std::u32string> SplitLines(const std::u32string& text) {
    // Starts with one line, so empty text gives one empty line and "a\n" gives two.
    std::vector<std::u32string> lines(1);
    for (char32_t code : text) {
        if (code == U'\n') {
            lines.emplace_back();
        } else {
            lines.back().push_back(code);
        }
    }
    return lines;
}

}  // namespace

FontLibrary& FontLibrary::shared() {
    // Never deleted, so it stays usable while other statics are being destroyed at exit.
    static FontLibrary* library = new FontLibrary;
    return *library;
}

FontLibrary::FontLibrary() {
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) == 0) library_ = library;
    const std::string dirs = ENG_BUILD_FONT_DIRS;
    size_t start = 0;
    while (start < dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        // Empty entries are skipped: "a::b" gives two folders.
        if (end > start) buildDirs_.push_back(dirs.substr(start, end - start));
        start = end + 1;
    }
}

FontLibrary::~FontLibrary() {
    // Faces go first: FT_Done_FreeType() also frees the faces still open, and the Face destructors
    // would then release them again.
    faces_.clear();
    if (library_) FT_Done_FreeType(static_cast<FT_Library>(library_));
}

void FontLibrary::addFontDir(const std::string& dir) {
    if (std::find(addedDirs_.begin(), addedDirs_.end(), dir) == addedDirs_.end()) addedDirs_.push_back(dir);
    // Remembered misses may now be found, and the new folder may change which file wins.
    resolved_.clear();
}

// Added folders come before the build's, so they win when both hold the same file.
std::vector<std::string> FontLibrary::fontDirs() const {
    std::vector<std::string> dirs = addedDirs_;
    dirs.insert(dirs.end(), buildDirs_.begin(), buildDirs_.end());
    return dirs;
}

void FontLibrary::setLogger(std::function<void(int, const std::string&)> logger) {
    logger_ = std::move(logger);
}

void FontLibrary::log(int level, const std::string& text) {
    if (logger_) {
        logger_(level, text);
    } else {
        std::fprintf(stderr, "eng::FontLibrary: %s\n", text.c_str());
    }
}

std::string FontLibrary::findFile(const std::string& name) {
    // File names also depend on the resource root and the package.
    const FileUtils& utils = FileUtils::shared();
    const std::string key = name + '\n' + utils.getWritablePath() + '\n' + utils.assetsPath();
    auto known = resolved_.find(key);
    if (known != resolved_.end()) return known->second;
    std::string path = searchFile(name);
    // A miss is stored too, as an empty path, so an unknown name does not search the disk on each
    // call.
    resolved_.emplace(key, path);
    return path;
}

std::string FontLibrary::searchFile(const std::string& name) const {
    if (name.empty() || EscapesFolder(name)) return "";
    const std::vector<std::string> dirs = fontDirs();
    // A name with a font extension is looked up as a file: first in "fonts" under the writable
    // path, then in "fonts" under the assets, then in the font folders.
    if (IsFontFileName(name)) {
        const FileUtils& files = FileUtils::shared();
        std::vector<std::string> candidates;
        if (!files.getWritablePath().empty()) candidates.push_back(Join(Join(files.getWritablePath(), "fonts"), name));
        if (!files.assetsPath().empty()) candidates.push_back(Join(Join(files.assetsPath(), "fonts"), name));
        for (const std::string& dir : dirs) candidates.push_back(Join(dir, name));
        for (const std::string& path : candidates) {
            if (IsFile(path)) return path;
        }
        return "";
    }
    // Any other name is a bare family name, sought in the font folders only. All extensions are
    // tried in one folder before the next, so "Sans" as .ttc in the first beats .ttf in the
    // second.
    if (name.find('/') != std::string::npos) return "";
    for (const std::string& dir : dirs) {
        for (const char* extension : kFontExtensions) {
            const std::string path = Join(dir, name + extension);
            if (IsFile(path)) return path;
        }
    }
    return "";
}

// The returned face belongs to faces_. A file that fails to open is remembered as null and not
// tried again. Index 0 picks the first face of a collection.
FontLibrary::Face* FontLibrary::openFile(const std::string& path) {
    if (path.empty() || !library_) return nullptr;
    auto found = faces_.find(path);
    if (found != faces_.end()) return found->second.get();
    FT_Face face = nullptr;
    if (FT_New_Face(static_cast<FT_Library>(library_), path.c_str(), 0, &face) != 0) {
        faces_[path] = nullptr;
        return nullptr;
    }
    auto entry = std::make_unique<Face>();
    entry->path = path;
    entry->face = face;
    Face* result = entry.get();
    faces_[path] = std::move(entry);
    return result;
}

// Returns a path that openFile() has opened, or an empty one when the default face fails as well.
// insert().second is true only the first time, so each missing font is reported once, and an empty
// name silently gets the default.
std::string FontLibrary::resolve(const std::string& font) {
    std::string path = findFile(font);
    if (path.empty() || !openFile(path)) {
        if (!font.empty() && font != kDefaultFace && reportedNames_.insert(font).second) {
            log(3, "font " + font + " not found, drawn in " + kDefaultFace);
        }
        path = findFile(kDefaultFace);
        if (!openFile(path)) return "";
    }
    return path;
}

// For bold, "/f/Sans.ttf" leads to "/f/Sans-Bold.ttf" when that file exists and opens. Otherwise
// the regular face is returned with synthesiseBold set, telling render() to thicken the glyphs.
FontLibrary::Face* FontLibrary::faceFor(const std::string& font, bool bold, bool* synthesiseBold) {
    *synthesiseBold = false;
    const std::string path = resolve(font);
    if (path.empty()) return nullptr;
    if (!bold) return openFile(path);
    // The family's bold file sits beside the regular one as "<stem>-Bold<ext>".
    const size_t dot = path.rfind('.');
    if (dot != std::string::npos) {
        const std::string stem = path.substr(0, dot);
        if (EndsWith(stem, "-Bold")) return openFile(path);
        const std::string boldPath = stem + "-Bold" + path.substr(dot);
        // The file check is kept in resolved_ as well, so the disk is asked once until
        // addFontDir() clears the map.
        auto known = resolved_.find("\nbold\n" + boldPath);
        if (known == resolved_.end()) {
            known = resolved_.emplace("\nbold\n" + boldPath, IsFile(boldPath) ? boldPath : "").first;
        }
        if (!known->second.empty()) {
            if (Face* face = openFile(boldPath)) return face;
        }
    }
    *synthesiseBold = true;
    return openFile(path);
}

// False only when the fonts cannot be opened. Text with nothing to draw, a bad size or zero width
// returns true with an empty bitmap, so callers must check the size of out.
bool FontLibrary::render(const std::string& text, const std::string& font, float size, int weight, int hAlign,
                         TextBitmap* out) {
    *out = TextBitmap{};
    if (fixedMetrics_ > 0) {
        ++renderCount_;
        renderFixed(text, size, out);
        return true;
    }
    const bool bold = weight >= 600;
    bool emboldenMain = false, emboldenDefault = false;
    Face* main = faceFor(font, bold, &emboldenMain);
    Face* fallback = faceFor(kDefaultFace, bold, &emboldenDefault);
    if (!main || !fallback) {
        if (!reportedNoFont_) {
            reportedNoFont_ = true;
            log(1, "no font can be opened: text is not drawn");
        }
        return false;
    }
    ++renderCount_;
    // Written as a negation so that NaN is refused along with zero and negative sizes.
    if (!(size > 0) || !std::isfinite(size) || text.empty()) return true;
    // Both faces are sized because a line can mix glyphs from the two. The line metrics below come
    // from the main face alone.
    if (!SetSize(main->face, size) || !SetSize(fallback->face, size)) return true;

    const FT_Size_Metrics& metrics = main->face->size->metrics;
    // The descender is negative below the baseline. With 700 and -200 units the baseline lies 11
    // pixels down and a line is 15 high.
    const int baseline = Ceil26_6(metrics.ascender);
    const int lineHeight = std::max(1, Ceil26_6(metrics.ascender - metrics.descender));

    std::vector<std::vector<Cell>> lines;
    int width = 0;
    for (const std::u32string& line : SplitLines(DecodeUtf8(text))) {
        std::vector<Cell> cells;
        int lineWidth = 0;
        for (char32_t code : line) {
            Cell cell;
            FT_Face face = main->face;
            bool embolden = emboldenMain;
            FT_UInt index = FT_Get_Char_Index(face, code);
            // Index 0 means the face lacks the character. If the default face lacks it too, index
            // 0 stays and the main face draws its missing-glyph shape.
            if (index == 0) {
                const FT_UInt other = FT_Get_Char_Index(fallback->face, code);
                if (other != 0) face = fallback->face, embolden = emboldenDefault, index = other;
            }
            // A glyph that cannot be rendered is left out and takes no width.
            if (!RenderCell(face, index, embolden, &cell)) continue;
            lineWidth += cell.width;
            cells.push_back(std::move(cell));
        }
        width = std::max(width, lineWidth);
        lines.push_back(std::move(cells));
    }
    if (width <= 0) return true;
    const int height = lineHeight * static_cast<int>(lines.size());
    out->width = width;
    out->height = height;
    out->coverage.assign(static_cast<size_t>(width) * height, 0);
    for (size_t l = 0; l < lines.size(); ++l) {
        int lineWidth = 0;
        for (const Cell& cell : lines[l]) lineWidth += cell.width;
        // 1 centres and 2 aligns right: a 60 pixel line in a width of 100 starts at 20 or at 40.
        // Other values align left.
        int pen = hAlign == 1 ? (width - lineWidth) / 2 : hAlign == 2 ? width - lineWidth : 0;
        const int cellTop = static_cast<int>(l) * lineHeight;
        for (const Cell& cell : lines[l]) {
            for (int row = 0; row < cell.bitmapRows; ++row) {
                // Top counts upwards from the baseline: with baseline 11 and top 9, the first row
                // lands at y 2. Pixels outside the line or the cell are dropped, which keeps
                // neighbours apart and the index below within coverage.
                const int y = baseline - cell.top + row;
                if (y < 0 || y >= lineHeight) continue;
                for (int column = 0; column < cell.bitmapWidth; ++column) {
                    const int x = cell.left + column;
                    if (x < 0 || x >= cell.width) continue;
                    uint8_t& target = out->coverage[static_cast<size_t>(cellTop + y) * width + pen + x];
                    target = std::max(target, cell.bitmap[static_cast<size_t>(row) * cell.bitmapWidth + column]);
                }
            }
            pen += cell.width;
        }
    }
    return true;
}

// Lays text out without a font, each character fixedMetrics_ times size wide. With 0.5 and size
// 20, "abc\nde" becomes a solid block 30 by 40. Weight and alignment have no effect here.
void FontLibrary::renderFixed(const std::string& text, float size, TextBitmap* out) {
    if (!(size > 0) || !std::isfinite(size) || text.empty()) return;
    size_t widest = 0;
    const std::vector<std::u32string> lines = SplitLines(DecodeUtf8(text));
    for (const std::u32string& line : lines) widest = std::max(widest, line.size());
    const double width = std::ceil(fixedMetrics_ * size * static_cast<double>(widest));
    const double height = std::ceil(size) * static_cast<double>(lines.size());
    // Sides over 16384 leave out empty, though render() still returns true.
    if (width <= 0 || width > 16384 || height > 16384) return;
    out->width = static_cast<int>(width);
    out->height = static_cast<int>(height);
    out->coverage.assign(static_cast<size_t>(out->width) * out->height, 255);
}

}  // namespace eng
