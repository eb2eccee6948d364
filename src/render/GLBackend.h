#pragma once
// The raw GL ES 2.0 operations the render context issues, behind one interface:
// the real one (GLESBackend) and a recorder for tests (RecordingGLBackend).
// Every call here is one GL entry point.
#include <cstdint>

namespace eng {
class GLProgram;
}

class GLBackend {
public:
    virtual ~GLBackend() = default;
    // glGenBuffers for one buffer; 0 when none could be made.
    virtual unsigned genBuffer() = 0;
    virtual void deleteBuffer(unsigned buffer) = 0;
    virtual void bindBuffer(unsigned target, unsigned buffer) = 0;
    virtual void bufferData(unsigned target, int64_t bytes, const void* data, unsigned usage) = 0;
    virtual void bufferSubData(unsigned target, int64_t offset, int64_t bytes, const void* data) = 0;
    virtual void enableVertexAttribArray(unsigned index) = 0;
    virtual void disableVertexAttribArray(unsigned index) = 0;
    virtual void vertexAttribPointer(unsigned index, int components, unsigned type, bool normalized, int stride,
                                     int64_t offset) = 0;
    // Indices are read from the bound element buffer at offset bytes.
    virtual void drawElements(unsigned mode, int count, unsigned type, int64_t offset) = 0;
    // Draws count vertices from first of the enabled attribute arrays.
    virtual void drawArrays(unsigned mode, int first, int count) = 0;
    // Binds texture (a GL name, 0 to unbind) to GL_TEXTURE_2D of unit.
    virtual void bindTexture(unsigned unit, unsigned texture) = 0;
    // glTexParameteri on the texture bound to unit.
    virtual void texParameter(unsigned unit, unsigned parameter, int value) = 0;
    // Makes the program current (null: no program).
    virtual void useProgram(eng::GLProgram* program) = 0;
    virtual void enable(unsigned capability) = 0;
    virtual void disable(unsigned capability) = 0;
    virtual void scissor(int x, int y, int width, int height) = 0;
    virtual void blendFunc(unsigned source, unsigned destination) = 0;
    // Sets a uniform of the current program by name; a name it lacks is skipped.
    virtual void uniform1f(eng::GLProgram* program, const char* name, float value) = 0;
    virtual void uniform4f(eng::GLProgram* program, const char* name, float x, float y, float z, float w) = 0;
    // A 4x4 matrix uniform (column-major), skipped like the others when the program lacks it.
    virtual void uniformMatrix4(eng::GLProgram* program, const char* name, const float* matrix) = 0;
    virtual void colorMask(bool r, bool g, bool b, bool a) = 0;
    // Whether drawing writes the depth buffer.
    virtual void depthMask(bool on) = 0;
};
