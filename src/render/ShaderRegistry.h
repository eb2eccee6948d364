#pragma once
// The shader programs every drawing path selects by key, kept in the engine's
// program cache. The 31 programs of the key list are made together on first
// use; a key outside the list gets a program of type 0 of its own.
#include <array>

namespace eng {
class GLProgram;
}

constexpr int kShaderTypeCount = 31;

// The keys in type order: ShaderKeys()[type] is the key of that type.
const std::array<const char*, kShaderTypeCount>& ShaderKeys();

class ShaderRegistry {
public:
    // The program stored under key: null for a null key; a key not stored yet
    // gets a new program of its type (type 0 outside the list), stored under it.
    static eng::GLProgram* programForKey(const char* key);
    // The type of a key of the list, 0 for any other key (and for null).
    static int ShareKeyToType(const char* key);
    // Gives program the sources of type, binds the attributes, links and sets
    // the samplers. A type outside 0-30 leaves the program untouched (false).
    static bool loadDefaultShader(eng::GLProgram* program, int type);
    // Makes the 31 programs and stores them under their keys (once).
    static void loadDefaultShaders();
    // Installs the registry as the engine program cache's factory.
    static void install();
};
