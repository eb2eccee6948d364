#pragma once
// Fonts by name over FreeType, and the rasteriser of the engine's text labels.
//
// A name ending in ".ttf", ".otf" or ".ttc" is a file, looked up in "fonts/"
// of the resource root, then of the application package, then in the font
// folders. A name equal to a font file's base name in the font folders
// ("DejaVuSans", "wqy-microhei") is that file. "" and any other name is the
// default face "wqy-microhei", which also supplies every character the chosen
// face lacks. The font folders are those added by the host, then the ones the
// build found.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace eng {

// Coverage of a laid-out text: one byte per pixel, top row first.
struct TextBitmap {
    int width = 0, height = 0;
    std::vector<uint8_t> coverage;
};

class FontLibrary {
public:
    static constexpr const char* kDefaultFace = "wqy-microhei";

    static FontLibrary& shared();
    ~FontLibrary();

    // A folder searched before the build's font folders (in the order added).
    void addFontDir(const std::string& dir);
    std::vector<std::string> fontDirs() const;
    // Where level-1 and level-3 lines go (stderr until the system installs its log).
    void setLogger(std::function<void(int level, const std::string& text)> logger);

    // Lays text out without kerning: lines split at "\n", each aligned by
    // hAlign (0 left, 1 centre, 2 right); every character's cell is its advance
    // rounded to whole pixels wide and the line height high, with its glyph cut
    // at the cell's edges. size is a pixel size; weight 600 or more is bold.
    // Invalid UTF-8 shows as U+FFFD. False (and an empty bitmap) without any font.
    bool render(const std::string& text, const std::string& font, float size, int weight, int hAlign,
                TextBitmap* out);
    // With k > 0 every character (a code point) is k x size wide and size high
    // and is drawn as a filled box, so layouts can be checked exactly; 0 is off.
    void setFixedMetrics(float k) { fixedMetrics_ = k > 0 ? k : 0; }
    float fixedMetrics() const { return fixedMetrics_; }
    // Texts rendered so far.
    uint64_t renderCount() const { return renderCount_; }
    // The file a name resolves to ("" without any font).
    std::string resolve(const std::string& font);

    struct Face;

private:
    FontLibrary();
    Face* faceFor(const std::string& font, bool bold, bool* synthesiseBold);
    Face* openFile(const std::string& path);
    // The file of a name, remembered once looked up.
    std::string findFile(const std::string& name);
    std::string searchFile(const std::string& name) const;
    void log(int level, const std::string& text);

    void* library_ = nullptr;  // FT_Library
    std::vector<std::string> addedDirs_;
    std::vector<std::string> buildDirs_;
    std::map<std::string, std::unique_ptr<Face>> faces_;  // by file path
    // Names already looked up (with the folders they were looked up in), to their files.
    std::map<std::string, std::string> resolved_;
    std::set<std::string> reportedNames_;
    bool reportedNoFont_ = false;
    uint64_t renderCount_ = 0;
    float fixedMetrics_ = 0;
    void renderFixed(const std::string& text, float size, TextBitmap* out);
    std::function<void(int, const std::string&)> logger_;
};

}  // namespace eng
