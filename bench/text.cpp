// Text against baselines in the same run: the glyph packer against a simple
// shelf packer on the same seeded glyph sizes (time per call, area packed at
// the first failure); setString of a cached 40-character string against
// filling 40 quads directly; a new glyph (render, pack, atlas write) against
// FreeType's own load and render; a 10,000-entry language file against
// libxml2's SAX parse of the same bytes with empty callbacks.
#include <benchmark/benchmark.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include <libxml/parser.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "eng/FontLibrary.h"
#include "eng/GLView.h"
#include "eng/Ref.h"
#include "render/RenderContext.h"
#include "text/CCFontCache.h"
#include "text/CCLabelFTC.h"
#include "text/LanguageFileParser.h"
#include "text/RectFiller.h"

namespace {

// Widths run from 6 to 40 and heights from 12 to 48. The mean glyph is about 23 x 30, so 10000 of
// them come to roughly 6.9 million px against 1048576 in the sheet: the packers stop on a failed
// add, not at the end of the list.
std::vector<std::pair<int, int>> GlyphSizes() {
    std::mt19937 random(2027);
    std::vector<std::pair<int, int>> sizes;
    for (int i = 0; i < 10000; ++i) sizes.emplace_back(6 + random() % 35, 12 + random() % 37);
    return sizes;
}

// Rows of the tallest glyph so far, filled left to right.
class ShelfPacker {
public:
    // Returns false when the rectangle does not fit, and counts no area for it. With x_ at 1000, a
    // width of 30 would end at 1030, so a new shelf opens below the current one first.
    bool Add(int w, int h) {
        if (x_ + w > 1024) {
            y_ += shelf_;
            x_ = 0;
            shelf_ = 0;
        }
        // The width test catches a rectangle wider than the whole sheet, which a new shelf cannot
        // help.
        if (y_ + h > 1024 || w > 1024) return false;
        x_ += w;
        // The shelf may still grow after glyphs are placed on it, since nothing lies below it
        // until it is closed.
        shelf_ = std::max(shelf_, h);
        used_ += static_cast<uint64_t>(w) * h;
        return true;
    }
    uint64_t used() const { return used_; }

private:
    int x_ = 0, y_ = 0, shelf_ = 0;
    uint64_t used_ = 0;
};

void BM_RectFiller(benchmark::State& state) {
    const auto sizes = GlyphSizes();
    uint64_t used = 0, calls = 0;
    for (auto _ : state) {
        // A new filler for each iteration means that every pass starts from an empty sheet. Its
        // construction and Init are part of the measured time.
        RectFiller filler;
        filler.Init(1024, 1024);
        for (const auto& [w, h] : sizes) {
            // Counted before the attempt, so the failing call, which also takes time, is included.
            ++calls;
            if (!filler.AddRect(w, h).second) break;
        }
        used = filler.UsedArea();
    }
    state.counters["used_area"] = static_cast<double>(used);
    // kIsRate divides the total by the elapsed time, so the counter reads as calls per second.
    state.counters["calls"] = benchmark::Counter(static_cast<double>(calls), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RectFiller);

// The loop has the same shape as in BM_RectFiller and gets its sizes from the same function, so
// the packer is what differs.
void BM_ShelfPackerBaseline(benchmark::State& state) {
    const auto sizes = GlyphSizes();
    uint64_t used = 0, calls = 0;
    for (auto _ : state) {
        ShelfPacker shelf;
        for (const auto& [w, h] : sizes) {
            ++calls;
            if (!shelf.Add(w, h)) break;
        }
        used = shelf.used();
    }
    state.counters["used_area"] = static_cast<double>(used);
    state.counters["calls"] = benchmark::Counter(static_cast<double>(calls), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ShelfPackerBaseline);

// A headless GL context for the atlas benchmarks.
eng::GLView* View() {
    // Made on the first call and kept until the program exits. A failed creation is kept as well:
    // each caller then gets null and skips its benchmark.
    static std::unique_ptr<eng::GLView> view = [] {
        std::string error;
        auto made = eng::GLView::createHeadless(64, 64, &error);
        if (made) eng::GLView::setShared(made.get());
        return made;
    }();
    return view.get();
}

const char kForty[] = "The quick brown fox jumps over a lazy do";  // 40 characters
const char kFortyOther[] = "Pack my box with five dozen liquor jugs!";

void BM_SetStringCached(benchmark::State& state) {
    if (!View()) return state.SkipWithError("no headless GL context");
    CCLabelFTC* label = CCLabelFTC::create(kForty, "DejaVuSans", 20);
    label->retain();
    // Both strings have been set once before the render count is read, so their glyphs are
    // requested outside the measured part. The counter then stays at 0 if the loop renders nothing
    // new.
    label->setString(kFortyOther);
    const uint64_t renders = eng::FontLibrary::shared().renderCount();
    bool flip = false;
    for (auto _ : state) {
        // The label holds kFortyOther at the start and flip turns true first, so each call, the
        // first included, really changes the text.
        label->setString((flip = !flip) ? kForty : kFortyOther);
        benchmark::DoNotOptimize(label->GetGlyphQuads());
    }
    state.counters["glyphs_rendered"] = static_cast<double>(eng::FontLibrary::shared().renderCount() - renders);
    label->release();
    eng::AutoreleasePool::current().drain();
}
BENCHMARK(BM_SetStringCached);

void BM_FillQuadsDirectBaseline(benchmark::State& state) {
    std::vector<eng::V3F_C4B_T2F_Quad> quads;
    for (auto _ : state) {
        // clear() keeps the capacity, so after the first iteration the pushes no longer allocate
        // and the cost is that of writing the quads.
        quads.clear();
        float pen = 0;
        for (int i = 0; i < 40; ++i) {
            eng::V3F_C4B_T2F_Quad quad;
            quad.bl.x = quad.tl.x = pen;
            quad.br.x = quad.tr.x = pen + 12;
            quad.tl.y = quad.tr.y = 24;
            quad.tl.u = quad.bl.u = i / 1024.0f;
            quad.tr.u = quad.br.u = (i + 12) / 1024.0f;
            quads.push_back(quad);
            pen += 12;
        }
        benchmark::DoNotOptimize(quads.data());
    }
}
BENCHMARK(BM_FillQuadsDirectBaseline);

// Characters from U+4E00 on, a fresh atlas per 500.
void BM_NewGlyph(benchmark::State& state) {
    if (!View()) return state.SkipWithError("no headless GL context");
    char16_t next = 0x4E00;
    CCFontCache* atlas = nullptr;
    for (auto _ : state) {
        // The null test covers the first pass. U+4E00 is 19968, so the first atlas serves only 32
        // glyphs, up to 19999, and the later ones 500 each.
        if (!atlas || next % 500 == 0) {
            state.PauseTiming();
            // The old cache and the labels waiting in the pool go before the new cache is
            // requested, all with the clock stopped.
            CCFontCacheManager::PurgeFontCacheManager();
            eng::AutoreleasePool::current().drain();
            atlas = CCFontCacheManager::SharedFontCacheManager()->GetFontCache("wqy-microhei", 24);
            state.ResumeTiming();
        }
        const char16_t code = next++;
        // The three-byte UTF-8 form, which holds for U+0800 to U+FFFF. U+4E00 becomes E4 B8 80.
        const std::string utf8 = {static_cast<char>(0xE0 | (code >> 12)), static_cast<char>(0x80 | ((code >> 6) & 0x3F)),
                                  static_cast<char>(0x80 | (code & 0x3F))};
        CCLabelFTC* label = CCLabelFTC::create(utf8, "wqy-microhei", 24);
        benchmark::DoNotOptimize(label);
        // The labels are never retained here, so they gather in the pool. Draining every 64 glyphs
        // bounds their number, and the pause keeps their destruction out of the result.
        if (next % 64 == 0) {
            state.PauseTiming();
            eng::AutoreleasePool::current().drain();
            state.ResumeTiming();
        }
    }
    CCFontCacheManager::PurgeFontCacheManager();
    eng::AutoreleasePool::current().drain();
}
BENCHMARK(BM_NewGlyph);

void BM_FreeTypeAloneBaseline(benchmark::State& state) {
    FT_Library library;
    FT_Init_FreeType(&library);
    FT_Face face;
    if (FT_New_Face(library, eng::FontLibrary::shared().resolve("wqy-microhei").c_str(), 0, &face) != 0) {
        FT_Done_FreeType(library);
        return state.SkipWithError("no wqy-microhei");
    }
    // The size is in 1/64 point, and at 72 dpi one point is one pixel, so this asks for 24 px. A
    // width of 0 means the same as the height.
    FT_Set_Char_Size(face, 0, 24 * 64, 72, 72);
    char32_t next = 0x4E00;
    for (auto _ : state) {
        // Embedded bitmaps are refused so that the slot holds an outline. Emboldening has to
        // precede rendering, which replaces the outline with a bitmap.
        FT_Load_Char(face, next++, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP);
        FT_GlyphSlot_Embolden(face->glyph);
        FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL);
        benchmark::DoNotOptimize(face->glyph->bitmap.buffer);
    }
    // The face belongs to the library, so it has to be closed first.
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}
BENCHMARK(BM_FreeTypeAloneBaseline);

// The entity in each entry makes the parser do more than copy plain text. Entry 7 reads "Text
// number 7 & a few more words" once parsed.
std::string LanguageFile() {
    std::string xml = "<root>\n";
    for (int i = 0; i < 10000; ++i) {
        xml += "    <words key=\"key_" + std::to_string(i) + "\">Text number " + std::to_string(i) +
               " &amp; a few more words</words>\n";
    }
    return xml + "</root>\n";
}

void BM_LanguageFile(benchmark::State& state) {
    const std::string xml = LanguageFile();
    for (auto _ : state) {
        // A new table for each pass, so no pass meets keys left by the one before. Filling and
        // destroying it are both timed.
        LanguageTable table;
        ParseLanguageBytes(xml.data(), xml.size(), &table);
        benchmark::DoNotOptimize(table.size());
    }
}
BENCHMARK(BM_LanguageFile);

void BM_EmptySaxBaseline(benchmark::State& state) {
    const std::string xml = LanguageFile();
    xmlSAXHandler handler{};
    // Without this mark libxml2 ignores the namespace-aware element callbacks set below. The other
    // handlers stay null from the braces and are not called.
    handler.initialized = XML_SAX2_MAGIC;
    handler.startElementNs = [](void*, const xmlChar*, const xmlChar*, const xmlChar*, int, const xmlChar**, int, int,
                                const xmlChar**) {};
    handler.endElementNs = [](void*, const xmlChar*, const xmlChar*, const xmlChar*) {};
    handler.characters = [](void*, const xmlChar*, int) {};
    for (auto _ : state) {
        // A push context serves one document, so each pass needs its own. The final 1 in the next
        // call says that the single chunk is also the last.
        xmlParserCtxtPtr context = xmlCreatePushParserCtxt(&handler, nullptr, nullptr, 0, nullptr);
        xmlParseChunk(context, xml.data(), static_cast<int>(xml.size()), 1);
        xmlFreeParserCtxt(context);
    }
}
BENCHMARK(BM_EmptySaxBaseline);

}  // namespace

BENCHMARK_MAIN();
