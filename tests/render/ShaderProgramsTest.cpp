// The shader programs: every key's attributes and uniforms as linked, and the
// registry's lookup rules.
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "RenderTestSupport.h"
#include "eng/GLProgram.h"
#include "eng/ShaderCache.h"
#include "render/ShaderRegistry.h"

namespace rendertest {
namespace {

using Attributes = std::map<std::string, int>;
using Uniforms = std::set<std::string>;

// What a linked program exposes: attribute names with their locations, and uniform names.
// kInterfaces holds the expected value for each type, ActiveInterface reads the actual one from
// GL, and the tests compare the two field by field, so a missing entry fails as much as an extra
// one.
struct Interface {
    Attributes attributes;
    Uniforms uniforms;
};

const Attributes kPCT = {{"a_position", 0}, {"a_color", 1}, {"a_texCoord", 2}};
// Location 1 stays free when a program takes no colour, so the texture coordinates are at 2 with
// or without it and one vertex setup can serve both kinds.
const Attributes kPT = {{"a_position", 0}, {"a_texCoord", 2}};
const Attributes kPC = {{"a_position", 0}, {"a_color", 1}};

// What each linked program has active: the attributes at their fixed
// locations, and exactly the uniforms its formula reads.
const std::map<int, Interface> kInterfaces = {
    {0, {kPCT, {"CC_MVPMatrix", "CC_Texture0"}}},
    {1, {kPCT, {"CC_Texture0"}}},
    {2, {kPCT, {"CC_MVPMatrix", "CC_Texture0"}}},
    {3, {kPCT, {"CC_MVPMatrix", "CC_Texture0", "CC_alpha_value"}}},
    {4, {kPC, {"CC_MVPMatrix"}}},
    {5, {kPT, {"CC_MVPMatrix", "CC_Texture0"}}},
    {6, {kPT, {"CC_MVPMatrix", "CC_Texture0", "u_color"}}},
    {7, {kPCT, {"CC_Texture0"}}},
    {8, {{{"aVertex", 0}}, {"CC_MVPMatrix", "u_color"}}},
    {9, {kPCT, {"CC_MVPMatrix"}}},
    {10, {{{"a_position", 0}, {"a_color", 1}, {"a_texCoord", 2}, {"a_texCoord1", 3}},
          {"CC_MVPMatrix", "CC_Texture0", "CC_Texture1"}}},
    {11, {kPCT, {"CC_Texture0", "CC_mansual_alpha"}}},
    {12, {kPCT, {"CC_Texture0"}}},
    // The colour is bound to 1 like everywhere else, not left to the linker.
    {13, {kPCT, {"CC_Texture0"}}},
    {14, {kPCT, {"CC_MVPMatrix", "blendTex", "layer0"}}},
    {15, {kPCT, {"CC_MVPMatrix", "blendTex", "layer0", "brightTex", "spec_color"}}},
    {16, {kPCT, {"CC_MVPMatrix", "blendTex", "layer0", "layer1"}}},
    {17, {kPCT, {"CC_MVPMatrix", "blendTex", "layer0", "layer1", "brightTex", "spec_color"}}},
    {18, {kPCT, {"CC_MVPMatrix", "blendTex", "layer0", "layer1", "layer2"}}},
    {19, {kPCT, {"CC_MVPMatrix", "blendTex", "layer0", "layer1", "layer2", "brightTex", "spec_color"}}},
    {20, {kPCT, {"CC_MVPMatrix", "blendTex", "layer0", "layer1", "layer2", "layer3"}}},
    {21, {kPCT, {"CC_MVPMatrix", "blendTex", "layer0", "layer1", "layer2", "layer3", "brightTex", "spec_color"}}},
    {22, {kPCT, {"u_texture"}}},
    // The red program reads no vertex colour, so the linker keeps no colour input.
    {23, {kPT, {"u_texture"}}},
    {24, {kPCT, {"CC_MVPMatrix", "CC_Texture0", "u_color"}}},
    {25, {kPT, {"CC_MVPMatrix", "CC_Texture0"}}},
    {26, {kPT, {"CC_MVPMatrix", "CC_Texture0"}}},
    {27, {kPT, {"CC_MVPMatrix", "CC_Texture0"}}},
    {28, {kPT, {"CC_MVPMatrix", "CC_Texture0"}}},
    {29, {kPCT, {"CC_Texture0", "shadow_width", "shadow_height"}}},
    {30, {kPCT, {"CC_Texture0", "stroke_width", "stroke_height"}}},
};

// Asks GL instead of parsing the source. Only active variables are reported: one that is declared
// but does not affect the output may be dropped by the linker and then is not listed. Needs the
// context that owns the program to be current.
Interface ActiveInterface(unsigned program) {
    Interface found;
    GLint count = 0;
    glGetProgramiv(program, GL_ACTIVE_ATTRIBUTES, &count);
    for (GLint i = 0; i < count; ++i) {
        char name[128] = {};
        GLint size = 0;
        GLenum type = 0;
        glGetActiveAttrib(program, static_cast<GLuint>(i), sizeof name, nullptr, &size, &type, name);
        // The index i only enumerates the active attributes and is not the location, so the
        // location is looked up by name.
        found.attributes[name] = glGetAttribLocation(program, name);
    }
    glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &count);
    for (GLint i = 0; i < count; ++i) {
        char name[128] = {};
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(program, static_cast<GLuint>(i), sizeof name, nullptr, &size, &type, name);
        // Locations are not kept, since in ES 2.0 the linker chooses them for uniforms; only the
        // names are fixed.
        found.uniforms.insert(name);
    }
    return found;
}

// Used for its GL context alone; these tests link and query programs but draw nothing, so the
// default view size does not matter.
class ShaderProgramsTest : public GLTest {};

TEST_F(ShaderProgramsTest, KeysAreListedInTypeOrderAndUnknownKeysAreTypeZero) {
    const auto& keys = ShaderKeys();
    // An ASSERT, because the lines below index the list up to 30 and must not run on a shorter
    // one.
    ASSERT_EQ(keys.size(), 31u);
    EXPECT_STREQ(keys[0], "ShaderPositionTextureColor");
    EXPECT_STREQ(keys[8], "ShaderPosition_uColor");
    EXPECT_STREQ(keys[13], "ShaderModelBlendNC");
    EXPECT_STREQ(keys[21], "ShaderTerrainLayer4_s");
    EXPECT_STREQ(keys[30], "ShaderSpriteStroke");
    // The position of a key in the list is its type, so looking each key up must lead back to its
    // index.
    for (int type = 0; type < 31; ++type) EXPECT_EQ(ShaderRegistry::ShareKeyToType(keys[type]), type) << keys[type];
    // Type 0 is both the first real type and the fallback, so a result of 0 does not tell whether
    // the key was known.
    EXPECT_EQ(ShaderRegistry::ShareKeyToType("ShaderNobodyKnows"), 0);
    EXPECT_EQ(ShaderRegistry::ShareKeyToType("shaderpositiongray"), 0);  // keys are case-sensitive
    EXPECT_EQ(ShaderRegistry::ShareKeyToType(nullptr), 0);
}

TEST_F(ShaderProgramsTest, EveryProgramLinksWithTheAttributesAndUniformsOfItsType) {
    for (int type = 0; type < 31; ++type) {
        SCOPED_TRACE(ShaderKeys()[type]);
        eng::GLProgram* program = ShaderRegistry::programForKey(ShaderKeys()[type]);
        ASSERT_NE(program, nullptr);
        ASSERT_TRUE(program->isLinked());
        const unsigned name = program->getProgram();
        ASSERT_NE(name, 0u);
        const Interface found = ActiveInterface(name);
        // at() throws when the type has no entry, so a new program type needs a row in kInterfaces
        // as well as a higher loop limit.
        const Interface& expected = kInterfaces.at(type);
        EXPECT_EQ(found.attributes, expected.attributes);
        EXPECT_EQ(found.uniforms, expected.uniforms);
        // GLSL ES 1.00 with a declared fragment precision, as a strict ES 2.0 driver wants.
        EXPECT_EQ(program->vertexSource().rfind("#version 100\n", 0), 0u);
        // rfind with position 0 can match only at the very start, so this is a prefix test. The
        // #version line has to come first in a GLSL ES shader, and the precision follows it
        // directly.
        EXPECT_EQ(program->fragmentSource().rfind("#version 100\nprecision mediump float;\n", 0), 0u);
    }
}

TEST_F(ShaderProgramsTest, NoProgramUsesMoreThanEightVaryingVectors) {
    GLint varyings = 0;
    glGetIntegerv(GL_MAX_VARYING_VECTORS, &varyings);
    // ES 2.0 guarantees at least 8 varying vectors, so a program that stays within 8 fits any
    // conforming driver.
    ASSERT_GE(varyings, 8);
    for (int type = 0; type < 31; ++type) {
        const std::string& source = ShaderRegistry::programForKey(ShaderKeys()[type])->vertexSource();
        int count = 0;
        // Counts the word in the source text, one per occurrence, without looking at types.
        // Starting the next search at at + 1 steps past the hit just found.
        for (size_t at = source.find("varying "); at != std::string::npos; at = source.find("varying ", at + 1)) ++count;
        EXPECT_LE(count, 8) << ShaderKeys()[type];
    }
}

TEST_F(ShaderProgramsTest, ProgramForKeyKeepsOneProgramPerKey) {
    // A null key gives no program here, although ShareKeyToType maps null to type 0.
    EXPECT_EQ(ShaderRegistry::programForKey(nullptr), nullptr);
    eng::GLProgram* grey = ShaderRegistry::programForKey("ShaderPositionGray");
    EXPECT_EQ(ShaderRegistry::programForKey("ShaderPositionGray"), grey);
    // The registry and the shared cache must hand out the same object, or one key would be linked
    // twice.
    EXPECT_EQ(eng::ShaderCache::shared().programForKey("ShaderPositionGray"), grey);

    // A key outside the list gets a program of its own, of type 0, stored under it.
    eng::GLProgram* custom = ShaderRegistry::programForKey("ShaderMadeUpForThisTest");
    ASSERT_NE(custom, nullptr);
    EXPECT_NE(custom, ShaderRegistry::programForKey("ShaderPositionTextureColor"));
    EXPECT_EQ(ShaderRegistry::programForKey("ShaderMadeUpForThisTest"), custom);
    EXPECT_EQ(eng::ShaderCache::shared().findProgram("ShaderMadeUpForThisTest"), custom);
    // Equal sources but different objects: the unknown key falls back to the shaders of type 0
    // without sharing that program, so uniforms set on one do not reach the other.
    EXPECT_EQ(custom->vertexSource(), ShaderRegistry::programForKey("ShaderPositionTextureColor")->vertexSource());
    EXPECT_EQ(custom->fragmentSource(), ShaderRegistry::programForKey("ShaderPositionTextureColor")->fragmentSource());
    EXPECT_EQ(ActiveInterface(custom->getProgram()).uniforms, kInterfaces.at(0).uniforms);
}

TEST_F(ShaderProgramsTest, ATypeBeyondTheTableLeavesTheProgramUntouched) {
    eng::GLProgram* program = eng::GLProgram::create();
    // 31 is one past the last type and -1 one before the first, so both ends of the range are
    // tried.
    EXPECT_FALSE(ShaderRegistry::loadDefaultShader(program, 31));
    EXPECT_FALSE(ShaderRegistry::loadDefaultShader(program, -1));
    // The refused calls must have neither linked nor stored a source. The program was just
    // created, so anything found here would come from them.
    EXPECT_FALSE(program->isLinked());
    EXPECT_TRUE(program->vertexSource().empty());
    // The type is valid this time, so the false can only come from the null program.
    EXPECT_FALSE(ShaderRegistry::loadDefaultShader(nullptr, 1));
}

TEST_F(ShaderProgramsTest, ProgramsLinkAgainInANewContext) {
    eng::GLProgram* program = ShaderRegistry::programForKey("ShaderPositionTextureColorNMVP");
    // Makes sure the program is linked in the first context before that context goes away.
    ASSERT_NE(program->getProgram(), 0u);
    // Drops the old view before the new one is created, so the name obtained above belongs to a
    // context that no longer exists, while the GLProgram object lives on.
    view_.reset();
    std::string error;
    view_ = eng::GLView::createHeadless(8, 8, &error);
    ASSERT_NE(view_, nullptr) << error;
    // Asking again must give a name valid in the new context. It is not compared with the old one,
    // because a fresh context may hand out the same number.
    const unsigned name = program->getProgram();
    ASSERT_NE(name, 0u);
    EXPECT_EQ(glIsProgram(name), GL_TRUE);
    // A live name alone could be an empty program; the active uniforms of type 1 show that it was
    // really linked again.
    EXPECT_EQ(ActiveInterface(name).uniforms, kInterfaces.at(1).uniforms);
}

}  // namespace
}  // namespace rendertest
