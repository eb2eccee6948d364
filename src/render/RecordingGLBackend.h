#pragma once
// A GL back end that draws nothing and keeps the list of calls, by GL entry-point
// name with their arguments, for tests that check batching without pixels.
#include <cstdint>
#include <string>
#include <vector>

#include "render/GLBackend.h"

struct GLCall {
    std::string op;             // "glDrawElements", "glBindTexture", ...
    std::vector<int64_t> args;  // integer arguments in call order
    std::string name;           // uniform name, for glUniform*
    std::vector<float> floats;  // float arguments, for glUniform*
};

class RecordingGLBackend final : public GLBackend {
public:
    const std::vector<GLCall>& calls() const { return calls_; }
    void clear() { calls_.clear(); }
    // The calls of one entry point, in order.
    std::vector<GLCall> callsOf(const std::string& op) const;
    // Bytes uploaded with glBufferSubData / glBufferData into target (GL_ARRAY_BUFFER, GL_ELEMENT_ARRAY_BUFFER).
    int64_t uploadedBytes(unsigned target) const;

    unsigned genBuffer() override;
    void deleteBuffer(unsigned buffer) override;
    void bindBuffer(unsigned target, unsigned buffer) override;
    void bufferData(unsigned target, int64_t bytes, const void* data, unsigned usage) override;
    void bufferSubData(unsigned target, int64_t offset, int64_t bytes, const void* data) override;
    void enableVertexAttribArray(unsigned index) override;
    void disableVertexAttribArray(unsigned index) override;
    void vertexAttribPointer(unsigned index, int components, unsigned type, bool normalized, int stride,
                             int64_t offset) override;
    void drawElements(unsigned mode, int count, unsigned type, int64_t offset) override;
    void drawArrays(unsigned mode, int first, int count) override;
    void bindTexture(unsigned unit, unsigned texture) override;
    void texParameter(unsigned unit, unsigned parameter, int value) override;
    void useProgram(eng::GLProgram* program) override;
    void enable(unsigned capability) override;
    void disable(unsigned capability) override;
    void scissor(int x, int y, int width, int height) override;
    void blendFunc(unsigned source, unsigned destination) override;
    void uniform1f(eng::GLProgram* program, const char* name, float value) override;
    void uniform4f(eng::GLProgram* program, const char* name, float x, float y, float z, float w) override;
    void uniformMatrix4(eng::GLProgram* program, const char* name, const float* matrix) override;
    void colorMask(bool r, bool g, bool b, bool a) override;
    void depthMask(bool on) override;

private:
    void add(const char* op, std::vector<int64_t> args) { calls_.push_back(GLCall{op, std::move(args), {}, {}}); }
    std::vector<GLCall> calls_;
    unsigned nextBuffer_ = 1;
};
