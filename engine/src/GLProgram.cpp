// GLSL ES programs: compile, bind attributes, link, cache uniform locations.
#include "eng/GLProgram.h"
#include "eng/ErrorLog.h"

#include <GLES2/gl2.h>

#include <cstdio>

#include "eng/GLStateCache.h"
#include "eng/GLView.h"

namespace eng {
namespace {

// Returns a shader name the caller must delete, or 0 after logging the failure and deleting the
// shader itself.
GLuint Compile(GLenum type, const std::string& source) {
    GLuint shader = glCreateShader(type);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        LogErrorf("eng::GLProgram: %s shader does not compile: %s",
                     type == GL_VERTEX_SHADER ? "vertex" : "fragment", log);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

}  // namespace

GLProgram* GLProgram::create() {
    GLProgram* program = new GLProgram();
    program->autorelease();
    return program;
}

GLProgram::~GLProgram() {
    deleteGLObjects();
}

// Sources, attribute bindings and sampler units survive this, so compileAndLink can rebuild from
// them; cached uniform locations go, as they hold for one link only.
void GLProgram::deleteGLObjects() {
    // Names of an earlier context are gone with it.
    if (program_ && contextSerial_ == GLView::contextSerial()) {
        GLStateCache::forgetProgram(program_);
        glDeleteProgram(program_);
    }
    program_ = 0;
    linked_ = false;
    uniforms_.clear();
}

void GLProgram::reset() {
    deleteGLObjects();
    vertexSource_.clear();
    fragmentSource_.clear();
    attributes_.clear();
    samplers_.clear();
    wantsLink_ = false;
}

// Stores the sources without compiling; true says only that both are non-empty. Clearing
// wantsLink_ keeps getProgram from building until link is called.
bool GLProgram::initWithSources(const std::string& vertexSource, const std::string& fragmentSource) {
    deleteGLObjects();
    vertexSource_ = vertexSource;
    fragmentSource_ = fragmentSource;
    wantsLink_ = false;
    return !vertexSource_.empty() && !fragmentSource_.empty();
}

// GL reads these bindings when it links, so a change made after link shows only after the next
// one. A repeated name replaces its index.
void GLProgram::bindAttribLocation(const std::string& name, unsigned index) {
    for (auto& entry : attributes_) {
        if (entry.first == name) {
            entry.second = index;
            return;
        }
    }
    attributes_.emplace_back(name, index);
}

// Kept in samplers_ for later links, and sent at once if the program is linked already.
void GLProgram::setSamplerUnit(const std::string& name, int unit) {
    for (auto& entry : samplers_) {
        if (entry.first == name) {
            entry.second = unit;
            if (linked_) setUniform1i(name, unit);
            return;
        }
    }
    samplers_.emplace_back(name, unit);
    if (linked_) setUniform1i(name, unit);
}

bool GLProgram::link() {
    wantsLink_ = true;
    return compileAndLink();
}

bool GLProgram::compileAndLink() {
    deleteGLObjects();
    // Recorded before anything can fail, so getProgram does not retry a broken program on each
    // call but waits for a change of context.
    contextSerial_ = GLView::contextSerial();
    if (vertexSource_.empty() || fragmentSource_.empty()) return false;
    GLuint vertex = Compile(GL_VERTEX_SHADER, vertexSource_);
    GLuint fragment = vertex ? Compile(GL_FRAGMENT_SHADER, fragmentSource_) : 0;
    if (!vertex || !fragment) {
        // Only the vertex shader can be left over here: the fragment shader is compiled after it,
        // and Compile deletes its own failures.
        if (vertex) glDeleteShader(vertex);
        return false;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    for (const auto& [name, index] : attributes_) glBindAttribLocation(program, index, name.c_str());
    glLinkProgram(program);
    // A linked program keeps its executable, so both shaders can go whether or not the link
    // worked.
    glDetachShader(program, vertex);
    glDetachShader(program, fragment);
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetProgramInfoLog(program, sizeof log, nullptr, log);
        LogErrorf("eng::GLProgram: program does not link: %s", log);
        glDeleteProgram(program);
        return false;
    }
    program_ = program;
    linked_ = true;
    applySamplers();
    return true;
}

// A link resets uniforms to 0, so the units are sent again after each one. The built-in sampler
// gets unit 0 first; an entry of the same name in samplers_ is sent later and wins.
void GLProgram::applySamplers() {
    GLStateCache::useProgram(program_);
    const GLint sampler0 = glGetUniformLocation(program_, kUniformSampler0);
    if (sampler0 >= 0) glUniform1i(sampler0, 0);
    for (const auto& [name, unit] : samplers_) {
        const GLint location = glGetUniformLocation(program_, name.c_str());
        if (location >= 0) glUniform1i(location, unit);
    }
}

unsigned GLProgram::getProgram() {
    // Rebuilds the program on its first use in a new context, where the old name means nothing.
    // The result is 0 if that fails or link was not called.
    if (wantsLink_ && contextSerial_ != GLView::contextSerial()) compileAndLink();
    return program_;
}

void GLProgram::use() {
    GLStateCache::useProgram(getProgram());
}

int GLProgram::getUniformLocation(std::string_view name) {
    // Must come before the lookup: a rebuild clears uniforms_, and a location found earlier could
    // belong to the old link.
    const unsigned program = getProgram();
    if (!program) return -1;
    auto found = uniforms_.find(name);
    if (found != uniforms_.end()) return found->second;
    std::string key(name);
    const GLint location = glGetUniformLocation(program, key.c_str());
    // A location of -1 is cached as well, so a uniform the program lacks costs one GL query.
    uniforms_.emplace(std::move(key), location);
    return location;
}

void GLProgram::setUniform1i(std::string_view name, int value) {
    const int location = getUniformLocation(name);
    if (location < 0) return;
    use();
    glUniform1i(location, value);
}

void GLProgram::setUniform1f(std::string_view name, float value) {
    const int location = getUniformLocation(name);
    if (location < 0) return;
    use();
    glUniform1f(location, value);
}

void GLProgram::setUniform4f(std::string_view name, float x, float y, float z, float w) {
    const int location = getUniformLocation(name);
    if (location < 0) return;
    use();
    glUniform4f(location, x, y, z, w);
}

void GLProgram::setUniformsForBuiltins(const Mat4& mvp) {
    const int location = getUniformLocation(kUniformMVPMatrix);
    // Called even when the matrix uniform is missing, so the program is in use on return; the
    // single setters leave early in that case.
    use();
    if (location >= 0) glUniformMatrix4fv(location, 1, GL_FALSE, mvp.m);
}

}  // namespace eng
