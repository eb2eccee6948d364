// Fonts by name and the text rasteriser: files found in the font folders,
// the CJK default for unknown names and missing characters, bold faces,
// cells cut at their edges so a string draws as its characters side by side.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "eng/FontLibrary.h"

namespace {

// Collects the library's messages for as long as it lives. The logger holds a pointer to this
// object while the library is shared by the whole process, so the destructor must take it out
// again.
struct LogLines {
    LogLines() {
        eng::FontLibrary::shared().setLogger([this](int level, const std::string& text) {
            lines.push_back(std::to_string(level) + " " + text);
        });
    }
    ~LogLines() { eng::FontLibrary::shared().setLogger(nullptr); }
    std::vector<std::string> lines;
};

// A failed render is reported but does not end the test, so the caller gets the bitmap back
// whatever state it is in.
eng::TextBitmap Render(const std::string& text, const std::string& font, float size, int weight = 400,
                       int align = 0) {
    eng::TextBitmap bitmap;
    EXPECT_TRUE(eng::FontLibrary::shared().render(text, font, size, weight, align, &bitmap));
    return bitmap;
}

// The columns [x0, x0 + width) of a bitmap.
std::vector<uint8_t> Columns(const eng::TextBitmap& bitmap, int x0, int width) {
    std::vector<uint8_t> out;
    for (int y = 0; y < bitmap.height; ++y) {
        // Rows are stored one after the other, so x0 + width may not go past the bitmap's width,
        // or the copy would run into the next row.
        for (int x = x0; x < x0 + width; ++x) out.push_back(bitmap.coverage[y * bitmap.width + x]);
    }
    return out;
}

bool AnyLit(const eng::TextBitmap& bitmap) {
    for (uint8_t value : bitmap.coverage) {
        if (value > 0) return true;
    }
    return false;
}

TEST(FontLibrary, NamesResolveToTheFilesOfTheFontFolders) {
    eng::FontLibrary& fonts = eng::FontLibrary::shared();
    LogLines log;
    struct Case {
        std::string name, file;
    };
    // A name works with or without its extension. The empty name, an unknown one and one with a
    // path in it all fall back to the default face, so a name cannot lead out of the font folders.
    const Case cases[] = {
        {"DejaVuSans", "DejaVuSans.ttf"},         {"DejaVuSerif-Bold", "DejaVuSerif-Bold.ttf"},
        {"wqy-microhei", "wqy-microhei.ttc"},     {"DejaVuSans.ttf", "DejaVuSans.ttf"},
        {"", "wqy-microhei.ttc"},                 {"NoSuchFace", "wqy-microhei.ttc"},
        {"../dejavu/DejaVuSans.ttf", "wqy-microhei.ttc"},
    };
    for (const Case& c : cases) {
        // Only the file name is compared, because the folder depends on the machine.
        EXPECT_EQ(std::filesystem::path(fonts.resolve(c.name)).filename(), c.file) << c.name;
    }
    fonts.resolve("NoSuchFace");
    int unknown = 0;
    // Each line begins with its level, and rfind with position 0 matches only there, so this
    // counts level 3 lines that name the face. The name was resolved twice, in the loop and once
    // more after it, but is reported once.
    for (const std::string& line : log.lines) unknown += line.rfind("3 ", 0) == 0 && line.find("NoSuchFace") != std::string::npos;
    EXPECT_EQ(unknown, 1);
}

TEST(FontLibrary, AddedFolderIsSearchedFirst) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "font_dir_test";
    std::filesystem::create_directories(dir);
    const std::string dejavu = eng::FontLibrary::shared().resolve("DejaVuSerif");
    // The folder is not removed afterwards, so a second run finds the file there and has to
    // overwrite it.
    std::filesystem::copy_file(dejavu, dir / "OwnFace.ttf", std::filesystem::copy_options::overwrite_existing);
    // The library is shared, so this folder stays in its list for the tests that run later in the
    // same process.
    eng::FontLibrary::shared().addFontDir(dir.string());
    EXPECT_EQ(eng::FontLibrary::shared().fontDirs().front(), dir.string());
    EXPECT_EQ(eng::FontLibrary::shared().resolve("OwnFace"), (dir / "OwnFace.ttf").string());
    EXPECT_EQ(Render("Ag", "OwnFace", 20).coverage, Render("Ag", "DejaVuSerif", 20).coverage);
}

TEST(FontLibrary, StringDrawsAsItsCharactersSideBySide) {
    for (int weight : {400, 700}) {
        const std::string text = "Hello, world";
        const eng::TextBitmap whole = Render(text, "DejaVuSans", 32, weight);
        // The column where the next character should begin. Each cell must match the whole bitmap
        // byte for byte, so kerning or ink reaching into a neighbour's cell would fail.
        int x = 0;
        for (char c : text) {
            const eng::TextBitmap one = Render(std::string(1, c), "DejaVuSans", 32, weight);
            // A character with an empty bitmap takes up no columns, and its height could not be
            // compared.
            if (one.width == 0) continue;
            ASSERT_EQ(one.height, whole.height);
            EXPECT_EQ(Columns(whole, x, one.width), one.coverage) << "'" << c << "' weight " << weight;
            x += one.width;
        }
        // The widths must add up with nothing left over, so the string has no extra margin at its
        // end.
        EXPECT_EQ(x, whole.width);
    }
}

TEST(FontLibrary, BoldUsesTheBoldFileOrEmboldens) {
    // This family has a bold file, so weight 700 must draw exactly what naming that file does. The
    // next check rules out that both fell back to the regular face.
    EXPECT_EQ(Render("Bold", "DejaVuSans", 24, 700).coverage, Render("Bold", "DejaVuSans-Bold", 24).coverage);
    EXPECT_NE(Render("Bold", "DejaVuSans", 24, 700).coverage, Render("Bold", "DejaVuSans", 24).coverage);
    const std::string hanzi = "\xE4\xBD\xA0";  // 你
    const eng::TextBitmap regular = Render(hanzi, "wqy-microhei", 24);
    const eng::TextBitmap bold = Render(hanzi, "wqy-microhei", 24, 700);
    ASSERT_TRUE(AnyLit(bold));
    // Sums the coverage and does not count pixels, so strokes that only get denser at their edges
    // count as bolder too.
    int litRegular = 0, litBold = 0;
    for (uint8_t v : regular.coverage) litRegular += v;
    for (uint8_t v : bold.coverage) litBold += v;
    EXPECT_GT(litBold, litRegular);
}

TEST(FontLibrary, CharactersTheFaceLacksComeFromTheDefaultFace) {
    const std::string hanzi = "\xE4\xBD\xA0";
    // Asked for in bold, to show that the weight still applies when the glyph comes from another
    // face.
    const eng::TextBitmap inLatin = Render(hanzi, "DejaVuSans", 24, 700);
    const eng::TextBitmap inCjk = Render(hanzi, "wqy-microhei", 24, 700);
    EXPECT_EQ(inLatin.width, inCjk.width);
    // Same glyph, placed on the Latin face's baseline: equal once cut to their lit rows.
    auto litRows = [](const eng::TextBitmap& b) {
        // Drops the blank rows above and below, where the two baselines differ, but keeps each row
        // at full width, so a sideways shift would still be noticed.
        std::vector<std::vector<uint8_t>> rows;
        for (int y = 0; y < b.height; ++y) {
            std::vector<uint8_t> row(b.coverage.begin() + y * b.width, b.coverage.begin() + (y + 1) * b.width);
            for (uint8_t v : row) {
                if (v) {
                    rows.push_back(row);
                    break;
                }
            }
        }
        return rows;
    };
    EXPECT_EQ(litRows(inLatin), litRows(inCjk));
}

TEST(FontLibrary, LinesAlignAndBadBytesShowTheReplacementCharacter) {
    const eng::TextBitmap one = Render("a", "DejaVuSans", 20);
    const eng::TextBitmap wide = Render("abc", "DejaVuSans", 20);
    for (int align : {0, 1, 2}) {
        const eng::TextBitmap two = Render("a\nabc", "DejaVuSans", 20, 400, align);
        ASSERT_EQ(two.width, wide.width);
        ASSERT_EQ(two.height, 2 * one.height);
        // 0 is left, 1 centre and 2 right. The centre offset is an integer division, so an odd
        // remainder leaves the extra column on the right.
        const int x = align == 0 ? 0 : align == 1 ? (wide.width - one.width) / 2 : wide.width - one.width;
        // The first line's rows come first in memory, so the front half of the coverage is a
        // bitmap of its own.
        eng::TextBitmap top{two.width, one.height, {two.coverage.begin(), two.coverage.begin() + two.width * one.height}};
        EXPECT_EQ(Columns(top, x, one.width), one.coverage) << align;
    }
    // The byte FF never occurs in UTF-8 and is drawn as U+FFFD, which is EF BF BD when encoded.
    // The literals are split because the b would otherwise be read as another hex digit of the
    // escape.
    EXPECT_EQ(Render("a\xFF" "b", "DejaVuSans", 20).coverage, Render("a\xEF\xBF\xBD" "b", "DejaVuSans", 20).coverage);
    // Empty text is no error: Render also expects the call to succeed.
    EXPECT_EQ(Render("", "DejaVuSans", 20).width, 0);
}

TEST(FontLibrary, FixedMetricsDrawEveryCharacterAsAFilledBox) {
    struct Case {
        std::string text;
        // Each character is k * size wide and each line is size high. "ab\nc" with k = 2 and size
        // 10 has a longest line of two characters, so 40 wide, and two lines, so 20 high.
        // Characters count and not bytes, and a bad byte counts as one.
        float k, size;
        int width, height;
    };
    const std::vector<Case> cases = {
        {"abcd", 1, 20, 80, 20}, {"你好", 1, 20, 40, 20}, {"ab\nc", 2, 10, 40, 20},
        {"a\xFF", 1.5f, 10, 30, 10}, {"", 1, 20, 0, 0}, {"a", 1, 0, 0, 0},
    };
    eng::FontLibrary& fonts = eng::FontLibrary::shared();
    for (const Case& c : cases) {
        fonts.setFixedMetrics(c.k);
        const eng::TextBitmap b = Render(c.text, "DejaVuSans", c.size);
        EXPECT_EQ(b.width, c.width) << c.text;
        EXPECT_EQ(b.height, c.height) << c.text;
        // As many full values as the area has pixels means that the box has no gaps.
        EXPECT_EQ(std::count(b.coverage.begin(), b.coverage.end(), 255), c.width * c.height) << c.text;
    }
    // Zero brings the real glyphs back. Left out, the fixed boxes would stay on in the shared
    // library for whatever runs next.
    fonts.setFixedMetrics(0);
    EXPECT_NE(Render("abcd", "DejaVuSans", 20).width, 80);
}

}  // namespace
