// Program sources. Every program binds "a_position" 0, "a_color" 1, "a_texCoord" 2
// and "a_texCoord1" 3 ("aVertex" 0 for the plain-colour program); a "matrix"
// vertex stage multiplies by CC_MVPMatrix, a "clip" stage takes positions that
// the caller already transformed to clip space.
#include "render/ShaderSources.h"

// The version directive has to be the first thing in a GLSL source and needs its own line, hence
// the newline. The macro is a string literal, so the compiler joins it to the literals that
// follow.
#define VERSION "#version 100\n"
// GLSL ES 1.00 gives fragment shaders no default precision for floats. Without this statement, the
// float varyings and uniforms declared below it would not compile.
#define FRAGMENT_HEADER VERSION "precision mediump float;\n"

namespace {

// --- Vertex stages ---

const char* kMatrixColorTexture = VERSION
    "attribute vec4 a_position;\n"
    "attribute vec4 a_color;\n"
    "attribute vec2 a_texCoord;\n"
    "uniform mat4 CC_MVPMatrix;\n"
    "varying vec4 v_fragmentColor;\n"
    "varying vec2 v_texCoord;\n"
    "void main() {\n"
    "    gl_Position = CC_MVPMatrix * a_position;\n"
    "    v_fragmentColor = a_color;\n"
    "    v_texCoord = a_texCoord;\n"
    "}\n";

// Has no matrix uniform, so objects with different transforms can share one draw. The price is
// that the caller must transform the positions before handing them over; CC_MVPMatrix has no
// effect here.
const char* kClipColorTexture = VERSION
    "attribute vec4 a_position;\n"
    "attribute vec4 a_color;\n"
    "attribute vec2 a_texCoord;\n"
    "varying vec4 v_fragmentColor;\n"
    "varying vec2 v_texCoord;\n"
    "void main() {\n"
    "    gl_Position = a_position;\n"
    "    v_fragmentColor = a_color;\n"
    "    v_texCoord = a_texCoord;\n"
    "}\n";

// Passes no texture coordinate, so it only fits a fragment stage that reads none, such as
// kColorOnly.
const char* kMatrixColor = VERSION
    "attribute vec4 a_position;\n"
    "attribute vec4 a_color;\n"
    "uniform mat4 CC_MVPMatrix;\n"
    "varying vec4 v_fragmentColor;\n"
    "void main() {\n"
    "    gl_Position = CC_MVPMatrix * a_position;\n"
    "    v_fragmentColor = a_color;\n"
    "}\n";

// Reads no vertex colour. A tint can only come from a uniform in the fragment stage, as in
// kTexelTimesUniformColor.
const char* kMatrixTexture = VERSION
    "attribute vec4 a_position;\n"
    "attribute vec2 a_texCoord;\n"
    "uniform mat4 CC_MVPMatrix;\n"
    "varying vec2 v_texCoord;\n"
    "void main() {\n"
    "    gl_Position = CC_MVPMatrix * a_position;\n"
    "    v_texCoord = a_texCoord;\n"
    "}\n";

// The attribute is called aVertex, not a_position, and ShaderRegistry::loadDefaultShader binds
// that name to location 0 for type 8 alone. Renaming it here means changing the binding there.
const char* kMatrixUniformColor = VERSION
    "attribute vec4 aVertex;\n"
    "uniform mat4 CC_MVPMatrix;\n"
    "void main() {\n"
    "    gl_Position = CC_MVPMatrix * aVertex;\n"
    "}\n";

// Multiplies the colour by its alpha before interpolation: (1.0, 0.5, 0.0, 0.5) becomes (0.5,
// 0.25, 0.0, 0.5). Such output suits a source blend factor of one. The varying is named v_color,
// and the fragment stage has to declare the same name to receive it.
const char* kMatrixPremultipliedColor = VERSION
    "attribute vec4 a_position;\n"
    "attribute vec2 a_texCoord;\n"
    "attribute vec4 a_color;\n"
    "uniform mat4 CC_MVPMatrix;\n"
    "varying vec4 v_color;\n"
    "varying vec2 v_texCoord;\n"
    "void main() {\n"
    "    gl_Position = CC_MVPMatrix * a_position;\n"
    "    v_color = vec4(a_color.rgb * a_color.a, a_color.a);\n"
    "    v_texCoord = a_texCoord;\n"
    "}\n";

// Carries two independent coordinates, so the mask can be placed differently from the picture. The
// second one comes from attribute location 3, which the vertex layout must supply.
const char* kMatrixTwoTextures = VERSION
    "attribute vec4 a_position;\n"
    "attribute vec4 a_color;\n"
    "attribute vec2 a_texCoord;\n"
    "attribute vec2 a_texCoord1;\n"
    "uniform mat4 CC_MVPMatrix;\n"
    "varying vec4 v_fragmentColor;\n"
    "varying vec2 v_texCoord;\n"
    "varying vec2 v_texCoord1;\n"
    "void main() {\n"
    "    gl_Position = CC_MVPMatrix * a_position;\n"
    "    v_fragmentColor = a_color;\n"
    "    v_texCoord = a_texCoord;\n"
    "    v_texCoord1 = a_texCoord1;\n"
    "}\n";

// One offset coordinate, a fifth of a texel step up and to the left.
const char* kClipShadow = VERSION
    "attribute vec4 a_position;\n"
    "attribute vec4 a_color;\n"
    "attribute vec2 a_texCoord;\n"
    "uniform float shadow_width;\n"
    "uniform float shadow_height;\n"
    "uniform vec4 shadow_color;\n"
    "varying vec4 v_fragmentColor;\n"
    "varying vec2 v_texCoord;\n"
    "varying vec2 v_shadowCoord;\n"
    "void main() {\n"
    "    gl_Position = a_position;\n"
    "    v_fragmentColor = a_color;\n"
    "    v_texCoord = a_texCoord;\n"
    "    v_shadowCoord = a_texCoord - 0.2 * vec2(shadow_width, shadow_height);\n"
    "}\n";

// The eight neighbours at a quarter step, packed two to a varying (six in all).
const char* kClipStroke = VERSION
    "attribute vec4 a_position;\n"
    "attribute vec4 a_color;\n"
    "attribute vec2 a_texCoord;\n"
    "uniform float stroke_width;\n"
    "uniform float stroke_height;\n"
    "uniform vec4 stroke_color;\n"
    "varying vec4 v_fragmentColor;\n"
    "varying vec2 v_texCoord;\n"
    "varying vec4 v_leftRight;\n"
    "varying vec4 v_topBottom;\n"
    "varying vec4 v_topLeftRight;\n"
    "varying vec4 v_bottomLeftRight;\n"
    "void main() {\n"
    "    gl_Position = a_position;\n"
    "    v_fragmentColor = a_color;\n"
    "    v_texCoord = a_texCoord;\n"
    "    vec2 h = vec2(0.25 * stroke_width, 0.0);\n"
    "    vec2 v = vec2(0.0, 0.25 * stroke_height);\n"
    "    v_leftRight = vec4(a_texCoord - h, a_texCoord + h);\n"
    "    v_topBottom = vec4(a_texCoord - v, a_texCoord + v);\n"
    "    v_topLeftRight = vec4(a_texCoord - h - v, a_texCoord + h - v);\n"
    "    v_bottomLeftRight = vec4(a_texCoord - h + v, a_texCoord + h + v);\n"
    "}\n";

// --- Fragment stages ---

const char* kColorTimesTexel = FRAGMENT_HEADER
    "varying vec4 v_fragmentColor;\n"
    "varying vec2 v_texCoord;\n"
    "uniform sampler2D CC_Texture0;\n"
    "void main() {\n"
    "    gl_FragColor = v_fragmentColor * texture2D(CC_Texture0, v_texCoord);\n"
    "}\n";

// Mirrors the texture vertically while sampling, so the caller's coordinates stay unchanged: v =
// 0.25 reads the row at 0.75.
const char* kColorTimesTexelFlippedV = FRAGMENT_HEADER
    "varying vec4 v_fragmentColor;\n"
    "varying vec2 v_texCoord;\n"
    "uniform sampler2D CC_Texture0;\n"
    "void main() {\n"
    "    gl_FragColor = v_fragmentColor * texture2D(CC_Texture0, vec2(v_texCoord.x, 1.0 - v_texCoord.y));\n"
    "}\n";

// The test looks at the texel's alpha before the vertex colour is applied, so fading the object
// does not change which pixels are cut. The comparison includes equality: with a limit of 0.5, a
// texel of exactly 0.5 is dropped, and with a limit of 0 fully transparent texels still are.
// Discarded pixels write no depth or stencil either.
const char* kAlphaTest = FRAGMENT_HEADER
    "varying vec4 v_fragmentColor;\n"
    "varying vec2 v_texCoord;\n"
    "uniform sampler2D CC_Texture0;\n"
    "uniform float CC_alpha_value;\n"
    "void main() {\n"
    "    vec4 texel = texture2D(CC_Texture0, v_texCoord);\n"
    "    if (texel.a <= CC_alpha_value) discard;\n"
    "    gl_FragColor = texel * v_fragmentColor;\n"
    "}\n";

// Samples nothing, so the texture bound at unit 0 has no influence on the result.
const char* kColorOnly = FRAGMENT_HEADER
    "varying vec4 v_fragmentColor;\n"
    "void main() {\n"
    "    gl_FragColor = v_fragmentColor;\n"
    "}\n";

// Copies the texel unchanged, alpha included; neither a vertex colour nor a uniform can fade the
// object.
const char* kTexelOnly = FRAGMENT_HEADER
    "varying vec2 v_texCoord;\n"
    "uniform sampler2D CC_Texture0;\n"
    "void main() {\n"
    "    gl_FragColor = texture2D(CC_Texture0, v_texCoord);\n"
    "}\n";

// GL sets uniforms to zero when a program is linked, so the output is transparent black until the
// caller sets u_color. The colour holds for a whole draw, so objects with different tints need
// separate draws.
const char* kTexelTimesUniformColor = FRAGMENT_HEADER
    "varying vec2 v_texCoord;\n"
    "uniform sampler2D CC_Texture0;\n"
    "uniform vec4 u_color;\n"
    "void main() {\n"
    "    gl_FragColor = texture2D(CC_Texture0, v_texCoord) * u_color;\n"
    "}\n";

const char* kA8Color = FRAGMENT_HEADER
    "varying vec4 v_fragmentColor;\n"
    "varying vec2 v_texCoord;\n"
    "uniform sampler2D CC_Texture0;\n"
    "void main() {\n"
    "    float alpha = v_fragmentColor.a * texture2D(CC_Texture0, v_texCoord).a;\n"
    "    if (alpha <= 0.04) discard;\n"
    "    gl_FragColor = vec4(v_fragmentColor.rgb, alpha);\n"
    "}\n";

// Fills the shape with one colour per draw, used as given; alpha is not multiplied into the colour
// channels.
const char* kUniformColor = FRAGMENT_HEADER
    "uniform vec4 u_color;\n"
    "void main() {\n"
    "    gl_FragColor = u_color;\n"
    "}\n";

// Uses the coordinate as an offset from a circle's centre, not to sample a texture. Inside, the
// step gives 1: (0.6, 0.6) has length about 0.85 and keeps its colour. Outside it gives 0: (1.0,
// 1.0) has length about 1.41 and becomes all zeros. With premultiplied blending, zero colour and
// zero alpha leave the target unchanged, so no discard is needed. The edge is hard, without
// smoothing.
const char* kInsideUnitCircle = FRAGMENT_HEADER
    "varying vec4 v_color;\n"
    "varying vec2 v_texCoord;\n"
    "void main() {\n"
    "    gl_FragColor = v_color * step(0.0, 1.0 - length(v_texCoord));\n"
    "}\n";

// The mask scales alpha only and leaves the colour channels alone, which fits blending by source
// alpha. With an opaque vertex colour, a texel alpha of 0.8 under a mask alpha of 0.5 gives 0.4.
// CC_Texture1 must point at unit 1, otherwise it would read the picture itself; the registry sets
// that for type 10.
const char* kMaskBlender = FRAGMENT_HEADER
    "varying vec4 v_fragmentColor;\n"
    "varying vec2 v_texCoord;\n"
    "varying vec2 v_texCoord1;\n"
    "uniform sampler2D CC_Texture0;\n"
    "uniform sampler2D CC_Texture1;\n"
    "void main() {\n"
    "    vec4 color = v_fragmentColor * texture2D(CC_Texture0, v_texCoord);\n"
    "    color.a *= texture2D(CC_Texture1, v_texCoord1).a;\n"
    "    gl_FragColor = color;\n"
    "}\n";

// The colour is multiplied by its own alpha, while the written alpha is scaled separately. With t
// = (0.8, 0.4, 0.2, 0.5) the colour becomes (0.4, 0.2, 0.1) and alpha is 0.5 times the uniform.
// Under the blend factors one and one-minus-source-alpha, a uniform of 0 adds the colour purely
// and 1 gives ordinary premultiplied blending.
const char* kParticleAdd = FRAGMENT_HEADER
    "varying vec4 v_fragmentColor;\n"
    "varying vec2 v_texCoord;\n"
    "uniform sampler2D CC_Texture0;\n"
    "uniform float CC_mansual_alpha;\n"
    "void main() {\n"
    "    vec4 t = v_fragmentColor * texture2D(CC_Texture0, v_texCoord);\n"
    "    gl_FragColor = vec4(t.rgb * t.a, t.a * CC_mansual_alpha);\n"
    "}\n";

// The model programs declare uv_offset and CC_blend_color for their callers and read neither.
const char* kModel = FRAGMENT_HEADER
    "varying vec4 v_fragmentColor;\n"
    "varying vec2 v_texCoord;\n"
    "uniform sampler2D CC_Texture0;\n"
    "uniform vec2 uv_offset;\n"
    "uniform vec4 CC_blend_color;\n"
    "void main() {\n"
    "    gl_FragColor = v_fragmentColor * texture2D(CC_Texture0, v_texCoord);\n"
    "}\n";

// The terrain sources are put together from literal pieces in a fixed order: head, samplers,
// highlight uniforms if wanted, begin, layers, highlight, end. Declarations must come before
// TERRAIN_BEGIN, which opens main.
#define TERRAIN_HEAD \
    FRAGMENT_HEADER \
    "varying vec4 v_fragmentColor;\n" \
    "varying vec2 v_texCoord;\n" \
    "uniform sampler2D blendTex;\n"
// The blend texture is read once and its four channels weight the layers. The colour starts as the
// vertex colour, which stays visible wherever the weights are zero.
#define TERRAIN_BEGIN \
    "void main() {\n" \
    "    vec4 weights = texture2D(blendTex, v_texCoord);\n" \
    "    vec4 color = v_fragmentColor;\n"
#define TERRAIN_LAYER(sampler, channel) "    color = mix(color, texture2D(" sampler ", v_texCoord), weights." channel ");\n"
// Comes after the layers, so no layer covers the highlight. Only the red channel of brightTex
// counts, and alpha is left as the layers made it.
#define TERRAIN_HIGHLIGHT "    color.rgb += spec_color.rgb * texture2D(brightTex, v_texCoord).r;\n"
// Supplies the closing brace of the main opened by TERRAIN_BEGIN, so the two are used together.
#define TERRAIN_END "    gl_FragColor = color;\n}\n"
// Each later SAMPLERS macro contains the one before it, so SAMPLERS_3 declares layer0 to layer2. A
// source needs at least the samplers its LAYERS macro reads, or it will not compile.
#define SAMPLERS_1 "uniform sampler2D layer0;\n"
#define SAMPLERS_2 SAMPLERS_1 "uniform sampler2D layer1;\n"
#define SAMPLERS_3 SAMPLERS_2 "uniform sampler2D layer2;\n"
#define SAMPLERS_4 SAMPLERS_3 "uniform sampler2D layer3;\n"
// Needed by TERRAIN_HIGHLIGHT, which reads both names; the sources without a highlight leave them
// out.
#define HIGHLIGHT_UNIFORMS "uniform sampler2D brightTex;\nuniform vec4 spec_color;\n"
// Layers take the weight channels in the order r, g, b, a. The macros nest like the samplers, so
// lower layers are blended first.
#define LAYERS_1 TERRAIN_LAYER("layer0", "r")
#define LAYERS_2 LAYERS_1 TERRAIN_LAYER("layer1", "g")
#define LAYERS_3 LAYERS_2 TERRAIN_LAYER("layer2", "b")
// The fourth weight is the blend texture's alpha. A texture without an alpha channel samples as 1
// there, and layer3 would then cover everything below it.
#define LAYERS_4 LAYERS_3 TERRAIN_LAYER("layer3", "a")

// With a red weight of 0.3, the result is 0.7 of the vertex colour plus 0.3 of layer0.
const char* kTerrain1 = TERRAIN_HEAD SAMPLERS_1 TERRAIN_BEGIN LAYERS_1 TERRAIN_END;
const char* kTerrain1s = TERRAIN_HEAD SAMPLERS_1 HIGHLIGHT_UNIFORMS TERRAIN_BEGIN LAYERS_1 TERRAIN_HIGHLIGHT TERRAIN_END;
const char* kTerrain2 = TERRAIN_HEAD SAMPLERS_2 TERRAIN_BEGIN LAYERS_2 TERRAIN_END;
const char* kTerrain2s = TERRAIN_HEAD SAMPLERS_2 HIGHLIGHT_UNIFORMS TERRAIN_BEGIN LAYERS_2 TERRAIN_HIGHLIGHT TERRAIN_END;
const char* kTerrain3 = TERRAIN_HEAD SAMPLERS_3 TERRAIN_BEGIN LAYERS_3 TERRAIN_END;
const char* kTerrain3s = TERRAIN_HEAD SAMPLERS_3 HIGHLIGHT_UNIFORMS TERRAIN_BEGIN LAYERS_3 TERRAIN_HIGHLIGHT TERRAIN_END;
const char* kTerrain4 = TERRAIN_HEAD SAMPLERS_4 TERRAIN_BEGIN LAYERS_4 TERRAIN_END;
// The largest variant reads six textures: the blend texture, four layers and the highlight. OpenGL
// ES 2.0 guarantees eight units in the fragment stage, so it fits.
const char* kTerrain4s = TERRAIN_HEAD SAMPLERS_4 HIGHLIGHT_UNIFORMS TERRAIN_BEGIN LAYERS_4 TERRAIN_HIGHLIGHT TERRAIN_END;

// The three weights add up to 1, so white stays white, while pure red becomes a grey of 0.299. Of
// the vertex colour only alpha is used, so tinting has no effect but fading works. The sampler is
// u_texture, not CC_Texture0.
const char* kGrey = FRAGMENT_HEADER
    "varying vec4 v_fragmentColor;\n"
    "varying vec2 v_texCoord;\n"
    "uniform sampler2D u_texture;\n"
    "void main() {\n"
    "    vec4 texel = texture2D(u_texture, v_texCoord);\n"
    "    float grey = dot(texel.rgb, vec3(0.299, 0.587, 0.114));\n"
    "    gl_FragColor = vec4(grey, grey, grey, texel.a * v_fragmentColor.a);\n"
    "}\n";

// The vertex colour is not used.
const char* kRed = FRAGMENT_HEADER
    "varying vec2 v_texCoord;\n"
    "uniform sampler2D u_texture;\n"
    "void main() {\n"
    "    vec4 texel = texture2D(u_texture, v_texCoord);\n"
    "    gl_FragColor = vec4(min(texel.r + 0.2, 1.0), texel.g, texel.b, texel.a);\n"
    "}\n";

// The vertex colour is a selector, not a tint: it picks the texture channel that becomes alpha.
// Red is tested first, so (1, 1, 0) selects red, and black falls through to the alpha channel. All
// corners of a shape should carry the same selector, since interpolation could switch channels
// inside it. The visible colour is the rgb of u_color; its alpha is overwritten.
const char* kChannelRenderAlpha = FRAGMENT_HEADER
    "varying vec4 v_fragmentColor;\n"
    "varying vec2 v_texCoord;\n"
    "uniform sampler2D CC_Texture0;\n"
    "uniform vec4 u_color;\n"
    "void main() {\n"
    "    vec4 texel = texture2D(CC_Texture0, v_texCoord);\n"
    "    vec4 color = u_color;\n"
    "    if (v_fragmentColor.r > 0.1) color.a = texel.r;\n"
    "    else if (v_fragmentColor.g > 0.1) color.a = texel.g;\n"
    "    else if (v_fragmentColor.b > 0.1) color.a = texel.b;\n"
    "    else color.a = texel.a;\n"
    "    gl_FragColor = color;\n"
    "}\n";

// The caller masks the colour channels; only alpha reaches the target.
const char* kChannelWriteAlpha1 = FRAGMENT_HEADER
    "varying vec2 v_texCoord;\n"
    "uniform sampler2D CC_Texture0;\n"
    "void main() {\n"
    "    gl_FragColor = vec4(0.0, 0.0, 0.0, texture2D(CC_Texture0, v_texCoord).a);\n"
    "}\n";

// Stores the source alpha in red, which kChannelRenderAlpha reads back with a red selector. The
// other outputs are zero, so they must be masked off if the target's other channels are to
// survive.
const char* kChannelWriteAlpha2 = FRAGMENT_HEADER
    "varying vec2 v_texCoord;\n"
    "uniform sampler2D CC_Texture0;\n"
    "void main() {\n"
    "    gl_FragColor = vec4(texture2D(CC_Texture0, v_texCoord).a, 0.0, 0.0, 0.0);\n"
    "}\n";

// The same for green: a source alpha of 0.7 is output as (0.0, 0.7, 0.0, 0.0).
const char* kChannelWriteAlpha3 = FRAGMENT_HEADER
    "varying vec2 v_texCoord;\n"
    "uniform sampler2D CC_Texture0;\n"
    "void main() {\n"
    "    gl_FragColor = vec4(0.0, texture2D(CC_Texture0, v_texCoord).a, 0.0, 0.0);\n"
    "}\n";

// The same for blue. Together with the three stages above, one target can hold four separate alpha
// images.
const char* kChannelWriteAlpha4 = FRAGMENT_HEADER
    "varying vec2 v_texCoord;\n"
    "uniform sampler2D CC_Texture0;\n"
    "void main() {\n"
    "    gl_FragColor = vec4(0.0, 0.0, texture2D(CC_Texture0, v_texCoord).a, 0.0);\n"
    "}\n";

// A black shadow up and to the left, seen where the glyph is transparent.
const char* kShadow = FRAGMENT_HEADER
    "varying vec4 v_fragmentColor;\n"
    "varying vec2 v_texCoord;\n"
    "varying vec2 v_shadowCoord;\n"
    "uniform sampler2D CC_Texture0;\n"
    "void main() {\n"
    "    vec4 centre = texture2D(CC_Texture0, v_texCoord);\n"
    "    vec4 color = v_fragmentColor * centre;\n"
    "    float shadow = texture2D(CC_Texture0, v_shadowCoord).a;\n"
    "    gl_FragColor = color * centre.a + vec4(0.0, 0.0, 0.0, shadow) * (1.0 - centre.a);\n"
    "}\n";

// A black outline: the top neighbour under the glyph, then the other seven
// neighbours each adding alpha where it is still missing.
const char* kStroke = FRAGMENT_HEADER
    "varying vec4 v_fragmentColor;\n"
    "varying vec2 v_texCoord;\n"
    "varying vec4 v_leftRight;\n"
    "varying vec4 v_topBottom;\n"
    "varying vec4 v_topLeftRight;\n"
    "varying vec4 v_bottomLeftRight;\n"
    "uniform sampler2D CC_Texture0;\n"
    "void main() {\n"
    "    vec4 centre = texture2D(CC_Texture0, v_texCoord);\n"
    "    vec4 color = v_fragmentColor * centre;\n"
    "    float top = texture2D(CC_Texture0, v_topBottom.xy).a;\n"
    "    color = color * centre.a + vec4(0.0, 0.0, 0.0, top) * (1.0 - centre.a);\n"
    "    color.a += texture2D(CC_Texture0, v_topLeftRight.xy).a * (1.0 - color.a);\n"
    "    color.a += texture2D(CC_Texture0, v_topLeftRight.zw).a * (1.0 - color.a);\n"
    "    color.a += texture2D(CC_Texture0, v_leftRight.zw).a * (1.0 - color.a);\n"
    "    color.a += texture2D(CC_Texture0, v_leftRight.xy).a * (1.0 - color.a);\n"
    "    color.a += texture2D(CC_Texture0, v_topBottom.zw).a * (1.0 - color.a);\n"
    "    color.a += texture2D(CC_Texture0, v_bottomLeftRight.xy).a * (1.0 - color.a);\n"
    "    color.a += texture2D(CC_Texture0, v_bottomLeftRight.zw).a * (1.0 - color.a);\n"
    "    gl_FragColor = color;\n"
    "}\n";

// Indexed by type, in the order of the key list in ShaderRegistry.cpp; inserting a row shifts the
// types after it. In each pair, every varying the fragment stage reads must be written by the
// vertex stage under the same name and type, or the program does not link.
const ShaderSource kSources[] = {
    {kMatrixColorTexture, kColorTimesTexel},          // 0 ShaderPositionTextureColor
    {kClipColorTexture, kColorTimesTexel},            // 1 ShaderPositionTextureColorNMVP
    {kMatrixColorTexture, kColorTimesTexelFlippedV},  // 2 ShaderPositionTextureColorRY
    {kMatrixColorTexture, kAlphaTest},                // 3 ShaderPositionTextureColorAlphaTest
    {kMatrixColor, kColorOnly},                       // 4 ShaderPositionColor
    {kMatrixTexture, kTexelOnly},                     // 5 ShaderPositionTexture
    {kMatrixTexture, kTexelTimesUniformColor},        // 6 ShaderPositionTexture_uColor
    {kClipColorTexture, kA8Color},                    // 7 ShaderPositionTextureA8Color
    {kMatrixUniformColor, kUniformColor},             // 8 ShaderPosition_uColor
    {kMatrixPremultipliedColor, kInsideUnitCircle},   // 9 ShaderPositionLengthTextureColor
    {kMatrixTwoTextures, kMaskBlender},               // 10 ShaderSpriteMaskBlender
    {kClipColorTexture, kParticleAdd},                // 11 ShaderParticleAddBlend
    {kClipColorTexture, kModel},                      // 12 ShaderModelBlend
    {kClipColorTexture, kModel},                      // 13 ShaderModelBlendNC
    {kMatrixColorTexture, kTerrain1},                 // 14 ShaderTerrainLayer1
    {kMatrixColorTexture, kTerrain1s},                // 15 ShaderTerrainLayer1_s
    {kMatrixColorTexture, kTerrain2},                 // 16 ShaderTerrainLayer2
    {kMatrixColorTexture, kTerrain2s},                // 17 ShaderTerrainLayer2_s
    {kMatrixColorTexture, kTerrain3},                 // 18 ShaderTerrainLayer3
    {kMatrixColorTexture, kTerrain3s},                // 19 ShaderTerrainLayer3_s
    {kMatrixColorTexture, kTerrain4},                 // 20 ShaderTerrainLayer4
    {kMatrixColorTexture, kTerrain4s},                // 21 ShaderTerrainLayer4_s
    {kClipColorTexture, kGrey},                       // 22 ShaderPositionGray
    {kClipColorTexture, kRed},                        // 23 ShaderPositionRed
    {kMatrixColorTexture, kChannelRenderAlpha},       // 24 ShaderChannelRenderAlpha
    {kMatrixTexture, kChannelWriteAlpha1},            // 25 ShaderChannelWriteAlpha1
    {kMatrixTexture, kChannelWriteAlpha2},            // 26 ShaderChannelWriteAlpha2
    {kMatrixTexture, kChannelWriteAlpha3},            // 27 ShaderChannelWriteAlpha3
    {kMatrixTexture, kChannelWriteAlpha4},            // 28 ShaderChannelWriteAlpha4
    {kClipShadow, kShadow},                           // 29 ShaderSpriteShadow
    {kClipStroke, kStroke},                           // 30 ShaderSpriteStroke
};

}  // namespace

// Returns two pointers to literals that live as long as the program, so the caller frees nothing.
ShaderSource ShaderSourceForType(int type) {
    // The limit is the table's own length: types -1 and 31 both give a pair of nulls, which
    // loadDefaultShader takes as a refusal. The cast keeps the comparison between signed numbers.
    if (type < 0 || type >= static_cast<int>(sizeof kSources / sizeof kSources[0])) return ShaderSource{nullptr, nullptr};
    return kSources[type];
}
