/*
 * Turns each back-end operation into a GL call on the current context. Binding and deleting
 * buffers, attribute switches, textures, programs and blending go through eng::GLStateCache, while
 * uploads, attribute pointers, draws, capabilities, scissor, masks and uniforms go straight to GL.
 * The direct calls act on whatever is bound, so a buffer must be bound before it is filled or
 * pointed into, and a program made current before its uniforms are set.
 */
#include "render/GLESBackend.h"

#include <GLES2/gl2.h>

#include "eng/GLProgram.h"
#include "eng/GLStateCache.h"

GLESBackend* GLESBackend::Instance() {
    static GLESBackend backend;
    return &backend;
}

unsigned GLESBackend::genBuffer() {
    // Stays 0 if GL makes no buffer, which is the failure value the interface promises.
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    return buffer;
}

// GL may hand out a deleted name again, so the cache has to hear of the deletion or it could take
// a new buffer for one already bound.
void GLESBackend::deleteBuffer(unsigned buffer) {
    eng::GLStateCache::deleteBuffer(buffer);
}

void GLESBackend::bindBuffer(unsigned target, unsigned buffer) {
    eng::GLStateCache::bindBuffer(target, buffer);
}

void GLESBackend::bufferData(unsigned target, int64_t bytes, const void* data, unsigned usage) {
    glBufferData(target, static_cast<GLsizeiptr>(bytes), data, usage);
}

void GLESBackend::bufferSubData(unsigned target, int64_t offset, int64_t bytes, const void* data) {
    glBufferSubData(target, static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(bytes), data);
}

void GLESBackend::enableVertexAttribArray(unsigned index) {
    eng::GLStateCache::setVertexAttribEnabled(index, true);
}

void GLESBackend::disableVertexAttribArray(unsigned index) {
    eng::GLStateCache::setVertexAttribEnabled(index, false);
}

// With a vertex buffer bound, GL reads the pointer argument as a byte offset, hence the cast of a
// plain number.
void GLESBackend::vertexAttribPointer(unsigned index, int components, unsigned type, bool normalized, int stride,
                                      int64_t offset) {
    glVertexAttribPointer(index, components, type, normalized ? GL_TRUE : GL_FALSE, stride,
                          reinterpret_cast<const void*>(static_cast<intptr_t>(offset)));
}

void GLESBackend::drawArrays(unsigned mode, int first, int count) {
    glDrawArrays(mode, first, count);
}

void GLESBackend::drawElements(unsigned mode, int count, unsigned type, int64_t offset) {
    glDrawElements(mode, count, type, reinterpret_cast<const void*>(static_cast<intptr_t>(offset)));
}

void GLESBackend::bindTexture(unsigned unit, unsigned texture) {
    eng::GLStateCache::bindTexture2DN(unit, texture);
}

void GLESBackend::texParameter(unsigned unit, unsigned parameter, int value) {
    // glTexParameteri works on the active unit, so the unit is selected first; it stays active
    // afterwards.
    eng::GLStateCache::activeTexture(unit);
    glTexParameteri(GL_TEXTURE_2D, parameter, value);
}

void GLESBackend::useProgram(eng::GLProgram* program) {
    eng::GLStateCache::useProgram(program ? program->getProgram() : 0);
}

void GLESBackend::enable(unsigned capability) {
    glEnable(capability);
}

void GLESBackend::disable(unsigned capability) {
    glDisable(capability);
}

void GLESBackend::scissor(int x, int y, int width, int height) {
    glScissor(x, y, width, height);
}

void GLESBackend::blendFunc(unsigned source, unsigned destination) {
    eng::GLStateCache::blendFunc(source, destination);
}

// program serves only to look up the location; glUniform1f writes to the current program, so the
// two must be the same. A missing uniform has location -1.
void GLESBackend::uniform1f(eng::GLProgram* program, const char* name, float value) {
    if (!program) return;
    const int location = program->getUniformLocation(name);
    if (location >= 0) glUniform1f(location, value);
}

void GLESBackend::uniform4f(eng::GLProgram* program, const char* name, float x, float y, float z, float w) {
    if (!program) return;
    const int location = program->getUniformLocation(name);
    if (location >= 0) glUniform4f(location, x, y, z, w);
}

void GLESBackend::uniformMatrix4(eng::GLProgram* program, const char* name, const float* matrix) {
    if (!program) return;
    const int location = program->getUniformLocation(name);
    // GL ES 2.0 accepts only GL_FALSE for transpose, so the matrix must already be column-major.
    if (location >= 0) glUniformMatrix4fv(location, 1, GL_FALSE, matrix);
}

void GLESBackend::colorMask(bool r, bool g, bool b, bool a) {
    glColorMask(r, g, b, a);
}

void GLESBackend::depthMask(bool on) {
    glDepthMask(on ? GL_TRUE : GL_FALSE);
}
