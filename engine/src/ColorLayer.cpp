// A layer filled with one colour, drawn with a tiny shader program.
#include <GLES2/gl2.h>

#include <cstdio>

#include "eng/FrameDriver.h"
#include "eng/GLStateCache.h"
#include "eng/GLView.h"
#include "eng/Node.h"
#include "eng/RenderSink.h"

namespace eng {
namespace {

const char* kVertexShader =
    "attribute vec2 a_position;\n"
    "uniform mat4 u_mvp;\n"
    "void main() { gl_Position = u_mvp * vec4(a_position, 0.0, 1.0); }\n";
const char* kFragmentShader =
    "precision mediump float;\n"
    "uniform vec4 u_color;\n"
    "void main() { gl_FragColor = u_color; }\n";

struct FillProgram {
    uint64_t contextSerial = 0;  // the context the program belongs to
    GLuint program = 0;
    GLint position = -1;
    GLint mvp = -1;
    GLint color = -1;
};

GLuint CompileShader(GLenum type, const char* source) {
    GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[512] = {};
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        std::fprintf(stderr, "eng::ColorLayer: shader compile failed: %s\n", log);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

// Built once per GL context, on first draw.
const FillProgram* GetFillProgram() {
    static FillProgram fill;
    const uint64_t serial = GLView::contextSerial();
    if (fill.contextSerial == serial) return fill.program ? &fill : nullptr;
    fill = FillProgram{};
    fill.contextSerial = serial;
    GLuint vertex = CompileShader(GL_VERTEX_SHADER, kVertexShader);
    GLuint fragment = CompileShader(GL_FRAGMENT_SHADER, kFragmentShader);
    if (!vertex || !fragment) return nullptr;
    GLuint program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glLinkProgram(program);
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        std::fprintf(stderr, "eng::ColorLayer: shader link failed\n");
        glDeleteProgram(program);
        return nullptr;
    }
    fill.program = program;
    fill.position = glGetAttribLocation(program, "a_position");
    fill.mvp = glGetUniformLocation(program, "u_mvp");
    fill.color = glGetUniformLocation(program, "u_color");
    return &fill;
}

}  // namespace

ColorLayer* ColorLayer::create(Color4B color) {
    ColorLayer* layer = new ColorLayer();
    layer->color_ = color;
    const Size win = FrameDriver::shared()->getWinSize();
    layer->setContentSize(win.width, win.height);
    layer->autorelease();
    return layer;
}

void ColorLayer::draw(const Mat4& transform) {
    const Size size = getContentSize();
    if (size.width <= 0 || size.height <= 0 || color_.a == 0) return;
    const FillProgram* fill = GetFillProgram();
    if (!fill) return;
    const GLfloat corners[] = {0, 0, size.width, 0, 0, size.height, size.width, size.height};

    // Drawn at once, so what was queued before it must reach the target first.
    FlushPendingDraws();
    GLStateCache::useProgram(fill->program);
    glUniformMatrix4fv(fill->mvp, 1, GL_FALSE, transform.m);
    glUniform4f(fill->color, color_.r / 255.0f, color_.g / 255.0f, color_.b / 255.0f, color_.a / 255.0f);
    // Straight (non-premultiplied) alpha.
    GLStateCache::blendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    GLStateCache::enableVertexAttribs(1u << fill->position);
    glVertexAttribPointer(fill->position, 2, GL_FLOAT, GL_FALSE, 0, corners);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

}  // namespace eng
