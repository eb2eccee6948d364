#pragma once
// The engine's program cache: programs by key text. The system extends it with
// a factory that makes the program of a key the cache does not hold yet.
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace eng {

class GLProgram;

// Keys the engine's own textured nodes draw with.
constexpr const char* kShaderPositionTextureColorNMVP = "ShaderPositionTextureColorNMVP";
constexpr const char* kShaderPositionGray = "ShaderPositionGray";
constexpr const char* kShaderPositionRed = "ShaderPositionRed";
// Text labels' outline and shadow (both black, with steps of one texel).
constexpr const char* kShaderSpriteStroke = "ShaderSpriteStroke";
constexpr const char* kShaderSpriteShadow = "ShaderSpriteShadow";

class ShaderCache {
public:
    // Makes (and links) the program for key, autoreleased; null when it cannot.
    using Factory = std::function<GLProgram*(const char* key)>;

    static ShaderCache& shared();
    // The program stored under key; on a miss the factory's program, stored
    // under key. Null for a null key, or on a miss without a factory.
    GLProgram* programForKey(const char* key);
    // The stored program, never made on a miss.
    GLProgram* findProgram(std::string_view key) const;
    // Stores (retains) program under key, replacing (releasing) an earlier one.
    void addProgram(GLProgram* program, const char* key);
    void setFactory(Factory factory) { factory_ = std::move(factory); }
    size_t size() const { return programs_.size(); }
    // Releases every program.
    void purge();

private:
    std::map<std::string, GLProgram*, std::less<>> programs_;
    Factory factory_;
};

}  // namespace eng
