/*
 * Appends a GLCall to calls_ for each operation instead of touching GL, so tests can look at the
 * order and number of calls. Integer arguments are stored as int64_t in call order, while uniforms
 * also carry their name and float values. Nothing is filtered: binding the same texture twice
 * leaves two records, and the queries scan the whole list since the last clear.
 */
#include "render/RecordingGLBackend.h"

#include "eng/GLProgram.h"

namespace {

// A recorded program is named by its GL name when it has one, else by a stand-in.
int64_t ProgramId(eng::GLProgram* program) {
    if (!program) return 0;
    // The GL name is asked for only once the program is linked.
    const unsigned name = program->isLinked() ? program->getProgram() : 0;
    // Adding 2^32 keeps object ids apart from 32-bit GL names: object 7 is recorded as 4294967303.
    return name ? static_cast<int64_t>(name) : static_cast<int64_t>(program->objectId()) + (int64_t{1} << 32);
}

}  // namespace

// Returns copies, so the result stays valid after clear or further recording.
std::vector<GLCall> RecordingGLBackend::callsOf(const std::string& op) const {
    std::vector<GLCall> found;
    for (const GLCall& call : calls_) {
        if (call.op == op) found.push_back(call);
    }
    return found;
}

int64_t RecordingGLBackend::uploadedBytes(unsigned target) const {
    int64_t bytes = 0;
    for (const GLCall& call : calls_) {
        if (call.op == "glBufferSubData" && call.args[0] == target) bytes += call.args[2];
    }
    return bytes;
}

// Names count up from 1, since 0 means failure. Neither deleteBuffer nor clear winds the counter
// back, so a name stays unique within a test.
unsigned RecordingGLBackend::genBuffer() {
    const unsigned buffer = nextBuffer_++;
    add("glGenBuffers", {buffer});
    return buffer;
}

void RecordingGLBackend::deleteBuffer(unsigned buffer) {
    add("glDeleteBuffers", {buffer});
}

void RecordingGLBackend::bindBuffer(unsigned target, unsigned buffer) {
    add("glBindBuffer", {target, buffer});
}

// Only the size is kept; the contents are never read, so data may be null.
void RecordingGLBackend::bufferData(unsigned target, int64_t bytes, const void*, unsigned usage) {
    add("glBufferData", {target, bytes, usage});
}

// uploadedBytes reads the target from args[0] and the size from args[2], so this order must stay.
void RecordingGLBackend::bufferSubData(unsigned target, int64_t offset, int64_t bytes, const void*) {
    add("glBufferSubData", {target, offset, bytes});
}

void RecordingGLBackend::enableVertexAttribArray(unsigned index) {
    add("glEnableVertexAttribArray", {index});
}

void RecordingGLBackend::disableVertexAttribArray(unsigned index) {
    add("glDisableVertexAttribArray", {index});
}

// The flag is stored as 1 or 0 to fit the integer list.
void RecordingGLBackend::vertexAttribPointer(unsigned index, int components, unsigned type, bool normalized,
                                             int stride, int64_t offset) {
    add("glVertexAttribPointer", {index, components, type, normalized ? 1 : 0, stride, offset});
}

void RecordingGLBackend::drawArrays(unsigned mode, int first, int count) {
    add("glDrawArrays", {mode, first, count});
}

void RecordingGLBackend::drawElements(unsigned mode, int count, unsigned type, int64_t offset) {
    add("glDrawElements", {mode, count, type, offset});
}

void RecordingGLBackend::bindTexture(unsigned unit, unsigned texture) {
    add("glBindTexture", {unit, texture});
}

void RecordingGLBackend::texParameter(unsigned unit, unsigned parameter, int value) {
    add("glTexParameteri", {unit, parameter, value});
}

void RecordingGLBackend::useProgram(eng::GLProgram* program) {
    add("glUseProgram", {ProgramId(program)});
}

void RecordingGLBackend::enable(unsigned capability) {
    add("glEnable", {capability});
}

void RecordingGLBackend::disable(unsigned capability) {
    add("glDisable", {capability});
}

void RecordingGLBackend::scissor(int x, int y, int width, int height) {
    add("glScissor", {x, y, width, height});
}

void RecordingGLBackend::blendFunc(unsigned source, unsigned destination) {
    add("glBlendFunc", {source, destination});
}

// Uniforms skip add, which leaves name and floats empty. The call is recorded even for a null
// program, with id 0, and a null name becomes an empty string.
void RecordingGLBackend::uniform1f(eng::GLProgram* program, const char* name, float value) {
    calls_.push_back(GLCall{"glUniform1f", {ProgramId(program)}, name ? name : "", {value}});
}

void RecordingGLBackend::uniform4f(eng::GLProgram* program, const char* name, float x, float y, float z, float w) {
    calls_.push_back(GLCall{"glUniform4f", {ProgramId(program)}, name ? name : "", {x, y, z, w}});
}

// Copies 16 floats, so matrix must point to that many, and the record does not depend on the
// caller's array afterwards.
void RecordingGLBackend::uniformMatrix4(eng::GLProgram* program, const char* name, const float* matrix) {
    calls_.push_back(GLCall{"glUniformMatrix4fv", {ProgramId(program)}, name ? name : "", {matrix, matrix + 16}});
}

// The four flags are recorded as 0 or 1 in the order r, g, b, a.
void RecordingGLBackend::colorMask(bool r, bool g, bool b, bool a) {
    add("glColorMask", {r, g, b, a});
}

void RecordingGLBackend::depthMask(bool on) {
    add("glDepthMask", {on});
}
