/*
 * Turns shader keys into type numbers, builds a GL program from the sources of a type, and stores
 * the listed programs in the engine's cache. programForKey and the factory set by install both
 * load the whole list before they look a key up. The type number is the link between the parts: it
 * indexes kKeys here, selects the source pair, and decides which attributes and samplers are set
 * up. Loading the list happens once, guarded by a single flag.
 */
#include "render/ShaderRegistry.h"

#include <cstring>

#include "diag/Log.h"
#include "eng/GLProgram.h"
#include "eng/ShaderCache.h"
#include "render/ShaderSources.h"

namespace {

// The position is the type number, so the order must match the source table: entry 8 here goes
// with source pair 8.
constexpr std::array<const char*, kShaderTypeCount> kKeys = {
    "ShaderPositionTextureColor",
    "ShaderPositionTextureColorNMVP",
    "ShaderPositionTextureColorRY",
    "ShaderPositionTextureColorAlphaTest",
    "ShaderPositionColor",
    "ShaderPositionTexture",
    "ShaderPositionTexture_uColor",
    "ShaderPositionTextureA8Color",
    "ShaderPosition_uColor",
    "ShaderPositionLengthTextureColor",
    "ShaderSpriteMaskBlender",
    "ShaderParticleAddBlend",
    "ShaderModelBlend",
    "ShaderModelBlendNC",
    "ShaderTerrainLayer1",
    "ShaderTerrainLayer1_s",
    "ShaderTerrainLayer2",
    "ShaderTerrainLayer2_s",
    "ShaderTerrainLayer3",
    "ShaderTerrainLayer3_s",
    "ShaderTerrainLayer4",
    "ShaderTerrainLayer4_s",
    "ShaderPositionGray",
    "ShaderPositionRed",
    "ShaderChannelRenderAlpha",
    "ShaderChannelWriteAlpha1",
    "ShaderChannelWriteAlpha2",
    "ShaderChannelWriteAlpha3",
    "ShaderChannelWriteAlpha4",
    "ShaderSpriteShadow",
    "ShaderSpriteStroke",
};

// These repeat positions in kKeys and must move with them if a key is inserted.
constexpr int kPlainColorType = 8;
constexpr int kMaskBlenderType = 10;
constexpr int kFirstTerrainType = 14;
constexpr int kLastTerrainType = 21;
constexpr int kGreyType = 22;
constexpr int kRedType = 23;

bool g_defaultsLoaded = false;

// A new program of the key's type, autoreleased.
eng::GLProgram* MakeProgram(const char* key) {
    eng::GLProgram* program = eng::GLProgram::create();
    ShaderRegistry::loadDefaultShader(program, ShaderRegistry::ShareKeyToType(key));
    return program;
}

}  // namespace

const std::array<const char*, kShaderTypeCount>& ShaderKeys() {
    return kKeys;
}

// Compares exactly, including case. A result of 0 can mean the first key or an unknown one.
int ShaderRegistry::ShareKeyToType(const char* key) {
    if (!key) return 0;
    for (int type = 0; type < kShaderTypeCount; ++type) {
        if (std::strcmp(kKeys[type], key) == 0) return type;
    }
    return 0;
}

bool ShaderRegistry::loadDefaultShader(eng::GLProgram* program, int type) {
    if (!program) return false;
    const ShaderSource source = ShaderSourceForType(type);
    // Checked before reset, so an unknown type leaves the program as it was.
    if (!source.vertex || !source.fragment) return false;
    program->reset();
    program->initWithSources(source.vertex, source.fragment);
    // GL applies attribute bindings at the next link, so they are made before it.
    if (type == kPlainColorType) {
        program->bindAttribLocation("aVertex", 0);
    } else {
        program->bindAttribLocation("a_position", 0);
        program->bindAttribLocation("a_color", 1);
        program->bindAttribLocation("a_texCoord", 2);
        program->bindAttribLocation("a_texCoord1", 3);
    }
    if (type == kMaskBlenderType) program->setSamplerUnit("CC_Texture1", 1);
    if (type == kGreyType || type == kRedType) program->setSamplerUnit("u_texture", 0);
    if (type >= kFirstTerrainType && type <= kLastTerrainType) {
        // All terrain types share one unit layout, whatever number of layers they use: blendTex 0,
        // layer0 1, brightTex 2, layer1 3, layer2 4, layer3 5.
        const char* samplers[] = {"blendTex", "layer0", "brightTex", "layer1", "layer2", "layer3"};
        for (int unit = 0; unit < 6; ++unit) program->setSamplerUnit(samplers[unit], unit);
    }
    if (!program->link()) {
        CCLog(1, "shader program of type %d does not compile or link", type);
        return false;
    }
    return true;
}

void ShaderRegistry::loadDefaultShaders() {
    if (g_defaultsLoaded) return;
    // Set before the loop, so a nested call returns at once.
    g_defaultsLoaded = true;
    eng::ShaderCache& cache = eng::ShaderCache::shared();
    for (int type = 0; type < kShaderTypeCount; ++type) {
        // A program already stored under a listed key is kept, not replaced.
        if (cache.findProgram(kKeys[type])) continue;
        eng::GLProgram* program = eng::GLProgram::create();
        loadDefaultShader(program, type);
        cache.addProgram(program, kKeys[type]);
    }
}

eng::GLProgram* ShaderRegistry::programForKey(const char* key) {
    if (!key) return nullptr;
    loadDefaultShaders();
    return eng::ShaderCache::shared().programForKey(key);
}

void ShaderRegistry::install() {
    eng::ShaderCache::shared().setFactory([](const char* key) -> eng::GLProgram* {
        loadDefaultShaders();
        // Loading the list may just have stored this key, so the cache is asked again before a
        // separate program is made.
        if (eng::GLProgram* stored = eng::ShaderCache::shared().findProgram(key)) return stored;
        return MakeProgram(key);
    });
}
