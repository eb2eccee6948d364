#pragma once
// A GLSL ES program: its sources, attribute bindings, link and uniform cache.
// The sources are kept, so a program used in a new GL context links itself again.
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "eng/Geometry.h"
#include "eng/Ref.h"

namespace eng {

class GLProgram : public Ref {
public:
    // Standard uniforms every program may read.
    static constexpr const char* kUniformMVPMatrix = "CC_MVPMatrix";
    static constexpr const char* kUniformSampler0 = "CC_Texture0";

    static GLProgram* create();  // autoreleased, without sources
    ~GLProgram() override;
    const char* ScriptTypeName() const override { return "GLProgram"; }

    // Keeps the sources, compiled by link(); false when one is empty.
    bool initWithSources(const std::string& vertexSource, const std::string& fragmentSource);
    // Binds name to index at the next link.
    void bindAttribLocation(const std::string& name, unsigned index);
    // Sets a sampler uniform to a texture unit after every link.
    void setSamplerUnit(const std::string& name, int unit);
    // Compiles, binds the attributes and links; then sets the samplers
    // (CC_Texture0 to unit 0). False, with the reason on stderr, on failure.
    bool link();
    bool isLinked() const { return linked_; }
    // Empties the program: sources, bindings, samplers and GL objects.
    void reset();

    // The GL program name (0 when not linked), linked again first when the GL
    // context changed since the last link.
    unsigned getProgram();
    // Makes the program current through the engine's GL state cache.
    void use();
    // Location of a uniform, -1 when the linked program has none; cached by name.
    int getUniformLocation(std::string_view name);
    // Uses the program and sets the uniform when the program has it.
    void setUniform1i(std::string_view name, int value);
    void setUniform1f(std::string_view name, float value);
    void setUniform4f(std::string_view name, float x, float y, float z, float w);
    // Uses the program and sets CC_MVPMatrix.
    void setUniformsForBuiltins(const Mat4& mvp);

    const std::string& vertexSource() const { return vertexSource_; }
    const std::string& fragmentSource() const { return fragmentSource_; }

private:
    GLProgram() = default;
    bool compileAndLink();
    void deleteGLObjects();
    void applySamplers();

    std::string vertexSource_, fragmentSource_;
    std::vector<std::pair<std::string, unsigned>> attributes_;
    std::vector<std::pair<std::string, int>> samplers_;
    std::map<std::string, int, std::less<>> uniforms_;
    unsigned program_ = 0;
    uint64_t contextSerial_ = 0;
    bool linked_ = false;
    bool wantsLink_ = false;  // link() was asked for; a new context repeats it
};

}  // namespace eng
