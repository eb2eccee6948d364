/*
 * Puts the GLBackend interface on top of the live GL context. The class has no fields of its own:
 * bindings and switches live in GL and in the state cache, so the effect of a call depends on
 * those made before it.
 */
#pragma once
// The GL ES 2.0 back end. Program, texture, blend and attribute changes go
// through the engine's GL state cache, so the engine and the queue agree on them.
#include "render/GLBackend.h"

class GLESBackend final : public GLBackend {
public:
    // The one shared object, built on first use and owned by the function; callers must not delete
    // it.
    static GLESBackend* Instance();

    unsigned genBuffer() override;
    void deleteBuffer(unsigned buffer) override;
    // Targets, types and modes here and below are GL enum values, passed on unchanged.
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
    // Null makes program 0 current.
    void useProgram(eng::GLProgram* program) override;
    void enable(unsigned capability) override;
    void disable(unsigned capability) override;
    void scissor(int x, int y, int width, int height) override;
    void blendFunc(unsigned source, unsigned destination) override;
    // The uniform setters do nothing when program is null.
    void uniform1f(eng::GLProgram* program, const char* name, float value) override;
    void uniform4f(eng::GLProgram* program, const char* name, float x, float y, float z, float w) override;
    void uniformMatrix4(eng::GLProgram* program, const char* name, const float* matrix) override;
    void colorMask(bool r, bool g, bool b, bool a) override;
    void depthMask(bool on) override;
};
