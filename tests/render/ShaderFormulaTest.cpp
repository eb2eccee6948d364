// What each program computes: a quad over an 8 x 8 target with known textures
// (sampled at texel centres) and vertex colour, read back and compared with the
// formula of its type worked out here, pixel by pixel, within 2/255.
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

#include "RenderTestSupport.h"
#include "eng/GLProgram.h"
#include "eng/GLStateCache.h"
#include "render/ShaderRegistry.h"

namespace rendertest {
namespace {

// With 8 pixels a side, a 2 x 2 picture gets 4 x 4 pixels per texel and an 8 x 8 glyph gets one.
// Pixel centres then fall inside texels and not on their borders, so nearest sampling has one
// clear answer.
constexpr int kSize = 8;

struct F4 {
    float r = 0, g = 0, b = 0, a = 0;
};
F4 operator*(F4 x, F4 y) { return {x.r * y.r, x.g * y.g, x.b * y.b, x.a * y.a}; }
F4 operator*(F4 x, float k) { return {x.r * k, x.g * k, x.b * k, x.a * k}; }
F4 operator+(F4 x, F4 y) { return {x.r + y.r, x.g + y.g, x.b + y.b, x.a + y.a}; }
F4 Mix(F4 x, F4 y, float t) { return x * (1 - t) + y * t; }
F4 FromBytes(Rgba c) { return {c.r / 255.f, c.g / 255.f, c.b / 255.f, c.a / 255.f}; }
Rgba ToBytes(F4 c) {
    // Clamping comes first, as an 8-bit target does it, so a formula may run past 1 and still
    // compare correctly: 1.2 becomes 255, and 0.5 becomes 127.5 and rounds to 128.
    auto byte = [](float v) { return static_cast<int>(std::lround(std::clamp(v, 0.f, 1.f) * 255)); };
    return {byte(c.r), byte(c.g), byte(c.b), byte(c.a)};
}

// A texture with its texels kept for the reference, sampled nearest with clamp.
struct Picture {
    int width = 0, height = 0;
    std::vector<Rgba> texels;  // top row first
    eng::Texture2D* texture = nullptr;

    F4 sample(float u, float v) const {
        // Coordinates outside 0 to 1 take the edge texel. The shadow formula relies on this: at
        // the first pixel of the glyph, u - 0.125 is -0.0625, which floors to column -1 and is
        // clamped to 0.
        const int x = std::clamp(static_cast<int>(std::floor(u * width)), 0, width - 1);
        const int y = std::clamp(static_cast<int>(std::floor(v * height)), 0, height - 1);
        return FromBytes(texels[static_cast<size_t>(y) * width + x]);
    }
};

// texels must hold width x height entries, top row first, because both the upload and sample()
// index by that size.
Picture MakePicture(int width, int height, std::vector<Rgba> texels) {
    Picture picture{width, height, std::move(texels), nullptr};
    std::vector<uint8_t> bytes;
    for (const Rgba& t : picture.texels) {
        bytes.insert(bytes.end(), {uint8_t(t.r), uint8_t(t.g), uint8_t(t.b), uint8_t(t.a)});
    }
    picture.texture = eng::Texture2D::createWithData(bytes.data(), width, height, "picture");
    // Linear filtering would blend neighbouring texels near their borders, which sample() does not
    // model.
    picture.texture->setFilter(GL_NEAREST);
    return picture;
}

// A glyph on a transparent field: opaque texels where the mask says 1.
Picture MakeGlyph(const std::vector<std::string>& rows, Rgba ink) {
    std::vector<Rgba> texels;
    for (const std::string& row : rows) {
        for (char c : row) texels.push_back(c == '#' ? ink : Rgba{0, 0, 0, 0});
    }
    // The width comes from the first row, so there must be at least one row and all rows must have
    // equal length.
    return MakePicture(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()), texels);
}

// Interleaved layout that Draw describes to GL through offsetof, as attributes 0 to 3: position,
// colour, and two sets of texture coordinates.
struct Vertex {
    float x, y, z;
    uint8_t r, g, b, a;
    float u, v;
    float u1, v1;
};

// One formula case: the program, what it is given and what it should give.
struct Case {
    // Index into ShaderKeys(). The tests fill Case by position, so reordering the members would
    // change what their initialisers mean.
    int type;
    const char* what;
    // Texture unit to picture. The pictures are only pointed to, so they must outlive the Draw
    // call.
    std::map<int, const Picture*> units;
    Rgba colour{255, 255, 255, 255};
    std::function<void(eng::GLProgram*)> uniforms;
    // Texture coordinates across the target, left/top edge to right/bottom edge.
    float uvFrom = 0, uvTo = 1;
    // Gets the coordinates at a pixel centre and returns the whole pixel expected there, including
    // the cleared colour where the program leaves the target alone. Draw does not use it, so it
    // may be null when Check is not called.
    std::function<F4(float u, float v)> expected;
    bool alphaOnly = false;  // colour channels masked off, as the glyph atlas draws
};

class ShaderFormulaTest : public GLTest {
protected:
    ShaderFormulaTest() : GLTest(kSize, kSize) {}

    // Draws a quad from (x0, y0) to (x1, y1) in clip space over a cleared target.
    std::vector<uint8_t> Draw(const Case& c, float x0, float y0, float x1, float y1, const eng::Mat4& mvp,
                              Rgba clear = {0, 0, 0, 0}) {
        eng::GLProgram* program = ShaderRegistry::programForKey(ShaderKeys()[c.type]);
        EXPECT_TRUE(program && program->isLinked());
        view_->makeCurrent();
        // glClear obeys the colour mask, so all channels are opened before clearing and the
        // alpha-only mask is set after it. The other way round, the colour channels would keep old
        // contents.
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glClearColor(clear.r / 255.f, clear.g / 255.f, clear.b / 255.f, clear.a / 255.f);
        glClear(GL_COLOR_BUFFER_BIT);
        if (c.alphaOnly) glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
        eng::GLStateCache::blendFunc(GL_ONE, GL_ZERO);  // the program's output as it is
        program->use();
        program->setUniformsForBuiltins(mvp);
        // Runs once the program is in use, since plain GL uniform calls write to the current
        // program, and after the built-ins, so a case can override them.
        if (c.uniforms) c.uniforms(program);
        for (const auto& [unit, picture] : c.units) eng::GLStateCache::bindTexture2DN(unit, picture->texture->getName());
        const Rgba k = c.colour;
        // Both coordinate sets get the same values, so the expected formulas need no distinction
        // between them.
        auto corner = [&](float x, float y, float u, float v) {
            return Vertex{x, y, 0, uint8_t(k.r), uint8_t(k.g), uint8_t(k.b), uint8_t(k.a), u, v, u, v};
        };
        // Triangle strip order: top left, bottom left, top right, bottom right. The top edge gets
        // the lower v, so the first row of a picture lands on the first row that PixelAt reads.
        const Vertex quad[4] = {corner(x0, y1, c.uvFrom, c.uvFrom), corner(x0, y0, c.uvFrom, c.uvTo),
                                corner(x1, y1, c.uvTo, c.uvFrom), corner(x1, y0, c.uvTo, c.uvTo)};
        // With no buffer bound, the attribute pointers are addresses in client memory. quad must
        // therefore stay alive until glDrawArrays has returned.
        eng::GLStateCache::bindBuffer(GL_ARRAY_BUFFER, 0);
        eng::GLStateCache::enableVertexAttribs(0xF);
        const char* base = reinterpret_cast<const char*>(quad);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), base + offsetof(Vertex, x));
        // Normalised, so a byte of 128 reaches the shader as 128/255, the same value FromBytes
        // gives the reference.
        glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex), base + offsetof(Vertex, r));
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), base + offsetof(Vertex, u));
        glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), base + offsetof(Vertex, u1));
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        // Undoes the alpha-only mask so it cannot carry over into later drawing.
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        return Frame();
    }

    // Covers the whole target and compares every pixel with the case's formula. clear only reaches
    // Draw, so a case that keeps part of the target must return that colour from expected.
    void Check(const Case& c, Rgba clear = {0, 0, 0, 0}) {
        SCOPED_TRACE(std::string(ShaderKeys()[c.type]) + ": " + c.what);
        const std::vector<uint8_t> pixels = Draw(c, -1, -1, 1, 1, eng::Mat4{}, clear);
        int wrong = 0;
        for (int y = 0; y < kSize; ++y) {
            for (int x = 0; x < kSize; ++x) {
                // The half moves to the pixel centre, where the rasteriser interpolates. Over 0 to
                // 1 the first pixel is at 0.0625 and the last at 0.9375; over -1 to 1 they are at
                // -0.875 and 0.875.
                const float u = c.uvFrom + (c.uvTo - c.uvFrom) * (x + 0.5f) / kSize;
                const float v = c.uvFrom + (c.uvTo - c.uvFrom) * (y + 0.5f) / kSize;
                const Rgba want = ToBytes(c.expected(u, v));
                const Rgba got = PixelAt(pixels, kSize, x, y);
                // wrong goes up for every mismatch but only the first four are printed; the check
                // after the loops reports the full count.
                if (!Near(got, want) && wrong++ < 4) ADD_FAILURE() << "pixel " << x << "," << y << ": " << got << " want " << want;
            }
        }
        EXPECT_EQ(wrong, 0);
    }
};

// Equal to the default clear colour of Draw and Check, so expecting it means that the pixel was
// not drawn.
const Rgba kClear{0, 0, 0, 0};

TEST_F(ShaderFormulaTest, TexturedProgramsMultiplyColourAndTexel) {
    const Picture four = MakePicture(2, 2, {{255, 0, 0, 255}, {0, 255, 0, 200}, {0, 0, 255, 128}, {255, 255, 255, 64}});
    const Rgba colour{128, 255, 64, 200};
    const F4 k = FromBytes(colour);
    // The top left pixel should be (128, 0, 0, 200), and the bottom right one (128, 255, 64, 50),
    // its alpha being 200 x 64 / 255.
    auto product = [&](float u, float v) { return k * four.sample(u, v); };
    for (int type : {0, 1, 12, 13}) Check(Case{type, "colour x texel", {{0, &four}}, colour, nullptr, 0, 1, product});
    Check(Case{2, "texel of (u, 1 - v)", {{0, &four}}, colour, nullptr, 0, 1,
               [&](float u, float v) { return k * four.sample(u, 1 - v); }});
    Check(Case{4, "colour", {}, colour, nullptr, 0, 1, [&](float, float) { return k; }});
    // The vertex colour is still supplied but left out of the formula, so a program that
    // multiplied by it would fail. The same holds for types 6 and 8, which take u_color instead.
    Check(Case{5, "texel", {{0, &four}}, colour, nullptr, 0, 1, [&](float u, float v) { return four.sample(u, v); }});
    Check(Case{6, "texel x u_color", {{0, &four}}, colour,
               [](eng::GLProgram* p) { p->setUniform4f("u_color", 0.5f, 1, 0.25f, 0.75f); }, 0, 1,
               [&](float u, float v) { return four.sample(u, v) * F4{0.5f, 1, 0.25f, 0.75f}; }});
    Check(Case{8, "u_color", {}, colour, [](eng::GLProgram* p) { p->setUniform4f("u_color", 0.2f, 0.4f, 0.6f, 0.8f); },
               0, 1, [](float, float) { return F4{0.2f, 0.4f, 0.6f, 0.8f}; }});
}

TEST_F(ShaderFormulaTest, DiscardingProgramsKeepTheTargetWhereTheyDiscard) {
    const Picture four = MakePicture(2, 2, {{255, 0, 0, 255}, {0, 255, 0, 200}, {0, 0, 255, 128}, {255, 255, 255, 64}});
    const Rgba colour{128, 255, 64, 200};
    const F4 k = FromBytes(colour);
    // Alpha test at 0.3: the texel of alpha 64 (0.25) is discarded.
    Check(Case{3, "discard at alpha <= CC_alpha_value", {{0, &four}}, colour,
               [](eng::GLProgram* p) { p->setUniform1f("CC_alpha_value", 0.3f); }, 0, 1,
               [&](float u, float v) {
                   const F4 t = four.sample(u, v);
                   return t.a <= 0.3f ? FromBytes(kClear) : t * k;
               }});
    // A8: alpha = colour alpha x texel alpha; 10/255 is below 0.04 and discarded, 12/255 is drawn.
    const Picture alphas = MakePicture(2, 2, {{9, 9, 9, 10}, {9, 9, 9, 12}, {9, 9, 9, 200}, {9, 9, 9, 0}});
    // Full alpha keeps the product equal to the texel alpha, so 10 and 12 stay on their two sides
    // of the limit. With a colour alpha of 200, the 12 would drop to about 9.4/255 and be
    // discarded too.
    const Rgba opaque{200, 100, 50, 255};
    Check(Case{7, "colour rgb, alpha x texel alpha, discard <= 0.04", {{0, &alphas}}, opaque, nullptr, 0, 1,
               [&](float u, float v) {
                   const F4 c = FromBytes(opaque);
                   const float a = c.a * alphas.sample(u, v).a;
                   return a <= 0.04f ? FromBytes(kClear) : F4{c.r, c.g, c.b, a};
               }});
}

TEST_F(ShaderFormulaTest, CircleMaskAndParticleBlend) {
    const Picture four = MakePicture(2, 2, {{255, 0, 0, 255}, {0, 255, 0, 200}, {0, 0, 255, 128}, {255, 255, 255, 64}});
    const Rgba colour{255, 128, 0, 128};
    const F4 k = FromBytes(colour);
    // Coordinates run from -1 to 1 to put the circle's centre mid-target. In the top row, pixel 1
    // is at distance 1.08 and stays clear, while pixel 2 is at 0.95 and becomes (128, 64, 0, 128).
    Check(Case{9, "premultiplied colour inside the unit circle", {}, colour, nullptr, -1, 1, [&](float u, float v) {
                   return std::hypot(u, v) <= 1 ? F4{k.r * k.a, k.g * k.a, k.b * k.a, k.a} : F4{};
               }});
    const Picture mask = MakePicture(2, 2, {{0, 0, 0, 255}, {0, 0, 0, 128}, {0, 0, 0, 0}, {0, 0, 0, 64}});
    Check(Case{10, "colour x texel 0, alpha x mask alpha", {{0, &four}, {1, &mask}}, colour, nullptr, 0, 1,
               [&](float u, float v) {
                   F4 c = k * four.sample(u, v);
                   // Three alphas multiply. For the top right texel, 128, 200 and 128 out of 255
                   // give about 50.
                   c.a *= mask.sample(u, v).a;
                   return c;
               }});
    Check(Case{11, "premultiplied, alpha x CC_mansual_alpha", {{0, &four}}, colour,
               [](eng::GLProgram* p) { p->setUniform1f("CC_mansual_alpha", 0.5f); }, 0, 1, [&](float u, float v) {
                   const F4 t = k * four.sample(u, v);
                   // Colour is premultiplied by the alpha before CC_mansual_alpha is applied, and
                   // only the written alpha is halved. The top left pixel becomes (128, 0, 0, 64).
                   return F4{t.r * t.a, t.g * t.a, t.b * t.a, t.a * 0.5f};
               }});
}

TEST_F(ShaderFormulaTest, TerrainMixesLayersByTheAlphaMapChannels) {
    const Picture weights = MakePicture(
        2, 2, {{255, 0, 0, 0}, {128, 255, 0, 0}, {64, 128, 255, 0}, {200, 100, 50, 128}});
    // Each layer is a single texel, so its colour is the same at any coordinate and only the
    // mixing is tested. The last layer's lower alpha shows that alpha is mixed as well.
    const Picture layers[4] = {MakePicture(1, 1, {{255, 0, 0, 255}}), MakePicture(1, 1, {{0, 255, 0, 255}}),
                               MakePicture(1, 1, {{0, 0, 255, 255}}), MakePicture(1, 1, {{255, 255, 0, 128}})};
    const Picture bright = MakePicture(2, 2, {{255, 0, 0, 0}, {0, 0, 0, 0}, {128, 0, 0, 0}, {64, 0, 0, 0}});
    const Rgba colour{20, 40, 60, 255};
    const F4 shine{0.2f, 0.1f, 0.3f, 1};
    // Samplers: blendTex 0, layer0 1, brightTex 2, layer1 3, layer2 4, layer3 5.
    const int layerUnit[4] = {1, 3, 4, 5};
    for (int layerCount = 1; layerCount <= 4; ++layerCount) {
        for (bool highlight : {false, true}) {
            // Types 14 to 21 go in pairs by layer count, plain then highlighted: three layers with
            // highlight give 14 + 4 + 1 = 19.
            Case c{14 + (layerCount - 1) * 2 + (highlight ? 1 : 0), "mix by r, g, b, a", {{0, &weights}}, colour, nullptr, 0, 1, nullptr};
            for (int i = 0; i < layerCount; ++i) c.units[layerUnit[i]] = &layers[i];
            if (highlight) {
                c.units[2] = &bright;
                c.uniforms = [&](eng::GLProgram* p) { p->setUniform4f("spec_color", shine.r, shine.g, shine.b, shine.a); };
            }
            c.expected = [&, layerCount, highlight](float u, float v) {
                const F4 w = weights.sample(u, v);
                const float channel[4] = {w.r, w.g, w.b, w.a};
                F4 result = FromBytes(colour);
                // Order matters, because each layer covers the result so far. Where the weights
                // are (128, 255, 0, 0), the first layer gives a half mix with red, and the second,
                // at full weight, replaces it with green.
                for (int i = 0; i < layerCount; ++i) result = Mix(result, layers[i].sample(u, v), channel[i]);
                if (highlight) {
                    // Only the red channel of the bright map scales the highlight, and alpha is
                    // left as mixed. At full brightness over pure red, the red sum is 1.2 and
                    // ToBytes caps it.
                    const float b = bright.sample(u, v).r;
                    result.r += shine.r * b;
                    result.g += shine.g * b;
                    result.b += shine.b * b;
                }
                return result;
            };
            Check(c);
        }
    }
}

TEST_F(ShaderFormulaTest, GreyAndRedRendering) {
    const Picture four = MakePicture(2, 2, {{230, 10, 20, 255}, {100, 200, 50, 200}, {0, 0, 255, 128}, {255, 255, 255, 64}});
    const Rgba colour{10, 20, 30, 128};
    Check(Case{22, "grey, alpha x colour alpha", {{0, &four}}, colour, nullptr, 0, 1, [&](float u, float v) {
                   const F4 t = four.sample(u, v);
                   // The weights add up to 1, so white stays white. The top left texel (230, 10,
                   // 20) gives 68.8 + 5.9 + 2.3, a grey of 77.
                   const float g = t.r * 0.299f + t.g * 0.587f + t.b * 0.114f;
                   return F4{g, g, g, t.a * FromBytes(colour).a};
               }});
    // Red + 0.2 capped at 1 (0.9 becomes 1); the vertex colour is not used.
    Check(Case{23, "red + 0.2, capped", {{0, &four}}, colour, nullptr, 0, 1, [&](float u, float v) {
                   const F4 t = four.sample(u, v);
                   // Adding 0.2 is 51 in bytes: 230 is capped at 255, 100 becomes 151 and 0
                   // becomes 51.
                   return F4{std::min(t.r + 0.2f, 1.f), t.g, t.b, t.a};
               }});
}

TEST_F(ShaderFormulaTest, GlyphAtlasChannelPrograms) {
    // Within each texel the four channels differ by at least 10, well over the tolerance of 2, so
    // reading the wrong channel shows up.
    const Picture four = MakePicture(2, 2, {{200, 100, 50, 25}, {10, 220, 30, 40}, {60, 70, 240, 80}, {90, 100, 110, 250}});
    auto uColor = [](eng::GLProgram* p) { p->setUniform4f("u_color", 0.1f, 0.2f, 0.3f, 0.9f); };
    struct Select {
        Rgba colour;
        const char* what;
        int channel;  // 0 r, 1 g, 2 b, 3 a
    };
    // The vertex colour acts as a selector here and not as a tint: a full red, green or blue picks
    // that channel, and all zeros pick alpha.
    for (const Select& s : {Select{{255, 0, 0, 0}, "alpha from red", 0}, Select{{0, 255, 0, 0}, "alpha from green", 1},
                            Select{{0, 0, 255, 0}, "alpha from blue", 2}, Select{{0, 0, 0, 0}, "alpha from alpha", 3}}) {
        Check(Case{24, s.what, {{0, &four}}, s.colour, uColor, 0, 1, [&, s](float u, float v) {
                       const F4 t = four.sample(u, v);
                       const float channel[4] = {t.r, t.g, t.b, t.a};
                       // u_color supplies only the colour; its alpha of 0.9 does not enter. With
                       // the red selector, the top left pixel has alpha 200.
                       return F4{0.1f, 0.2f, 0.3f, channel[s.channel]};
                   }});
    }
    // Type 25 writes alpha only (the atlas masks the colour channels).
    const Rgba clear{51, 102, 153, 0};
    Case alphaOnly{25, "alpha = texel alpha, colour kept", {{0, &four}}, {255, 255, 255, 255}, nullptr, 0, 1,
                   [&](float u, float v) { return F4{0.2f, 0.4f, 0.6f, four.sample(u, v).a}; }};
    alphaOnly.alphaOnly = true;
    Check(alphaOnly, clear);
    // The empty braces make the vertex colour (0, 0, 0, 0), not the member's default white, so the
    // output cannot depend on it. The top left pixel should be (25, 0, 0, 0).
    Check(Case{26, "red = texel alpha", {{0, &four}}, {}, nullptr, 0, 1,
               [&](float u, float v) { return F4{four.sample(u, v).a, 0, 0, 0}; }});
    Check(Case{27, "green = texel alpha", {{0, &four}}, {}, nullptr, 0, 1,
               [&](float u, float v) { return F4{0, four.sample(u, v).a, 0, 0}; }});
    Check(Case{28, "blue = texel alpha", {{0, &four}}, {}, nullptr, 0, 1,
               [&](float u, float v) { return F4{0, 0, four.sample(u, v).a, 0}; }});
}

TEST_F(ShaderFormulaTest, ShadowAndOutlineAtAGlyphEdge) {
    // The block has interior and edge texels, and the lone texel at column 6, row 5 shows its
    // shadow or outline without overlap from the block.
    const Picture glyph = MakeGlyph({"........",
                                     "..###...",
                                     "..###...",
                                     "..###...",
                                     "........",
                                     "......#.",
                                     "........",
                                     "........"},
                                    Rgba{255, 200, 100, 255});
    const Rgba colour{128, 255, 255, 255};
    const F4 k = FromBytes(colour);
    // A step of 0.625 texture units puts the shadow one texel (0.2 x 0.625 = 1/8) away.
    Check(Case{29, "black shadow beside the glyph", {{0, &glyph}}, colour,
               [](eng::GLProgram* p) {
                   p->setUniform1f("shadow_width", 0.625f);
                   p->setUniform1f("shadow_height", 0.625f);
               },
               0, 1, [&](float u, float v) {
                   const F4 c = glyph.sample(u, v);
                   // Looking up and left makes the shadow fall down and right: the lone texel
                   // darkens pixel (7, 6).
                   const float shadow = glyph.sample(u - 0.125f, v - 0.125f).a;
                   // The shadow only fills what the glyph leaves uncovered. Opaque ink has c.a = 1
                   // and stays (128, 200, 100, 255).
                   return (k * c) * c.a + F4{0, 0, 0, shadow} * (1 - c.a);
               }});
    // A stroke step of 0.5 makes the neighbours (0.25 x 0.5 = 1/8) one texel away.
    Check(Case{30, "black outline around the glyph", {{0, &glyph}}, colour,
               [](eng::GLProgram* p) {
                   p->setUniform1f("stroke_width", 0.5f);
                   p->setUniform1f("stroke_height", 0.5f);
               },
               0, 1, [&](float u, float v) {
                   const float s = 0.125f;
                   const F4 c = glyph.sample(u, v);
                   // Starts with the neighbour above; the loop below adds the other seven, so all
                   // eight around the pixel count.
                   F4 r = (k * c) * c.a + F4{0, 0, 0, glyph.sample(u, v - s).a} * (1 - c.a);
                   const float around[7][2] = {{-s, -s}, {s, -s}, {s, 0}, {-s, 0}, {0, s}, {-s, s}, {s, s}};
                   // Each neighbour fills part of the remaining transparency, so alpha cannot pass
                   // 1. One opaque neighbour is enough for full black, which turns the lone texel
                   // into a 3 x 3 block.
                   for (const auto& d : around) r.a += glyph.sample(u + d[0], v + d[1]).a * (1 - r.a);
                   return r;
               }});
}

// Clip programs take positions as given; matrix programs multiply by
// CC_MVPMatrix. A half-size quad under a matrix that doubles it fills the
// target for the latter only.
TEST_F(ShaderFormulaTest, ClipStageIgnoresTheMatrixThatTheMatrixStageApplies) {
    // One opaque colour, different from the clear colour, so a drawn pixel can be told from an
    // untouched one.
    const Picture solid = MakePicture(1, 1, {{200, 150, 100, 255}});
    const std::set<int> clipTypes = {1, 7, 11, 12, 13, 22, 23, 29, 30};
    for (int type = 0; type < 31; ++type) {
        SCOPED_TRACE(ShaderKeys()[type]);
        Case c{type, "stage", {}, {255, 255, 255, 255}, [](eng::GLProgram* p) {
                   // A u_color of zero would make types 6 and 8 write the clear colour, and the
                   // centre would look undrawn.
                   p->setUniform4f("u_color", 1, 1, 1, 1);
                   p->setUniform1f("CC_mansual_alpha", 1);
               }, 0, 0, nullptr};
        // Units 0 to 5 cover the samplers used by the cases above, up to the four-layer terrain
        // with highlight.
        for (int unit = 0; unit < 6; ++unit) c.units[unit] = &solid;
        // Texture coordinates stay at 0: inside the circle of type 9.
        const std::vector<uint8_t> pixels = Draw(c, -0.5f, -0.5f, 0.5f, 0.5f, eng::Mat4::scale(2, 2));
        // Taken as given, the quad covers pixels 2 to 5 each way; doubled by the matrix it covers
        // all 8. Pixel (4, 4) is inside both ways, and the corner (0, 0) only when the matrix is
        // applied.
        EXPECT_NE(PixelAt(pixels, kSize, 4, 4), kClear) << "the centre is drawn";
        if (clipTypes.count(type)) EXPECT_EQ(PixelAt(pixels, kSize, 0, 0), kClear) << "clip stage";
        else EXPECT_NE(PixelAt(pixels, kSize, 0, 0), kClear) << "matrix stage";
    }
}

}  // namespace
}  // namespace rendertest
