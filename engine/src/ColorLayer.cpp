// A layer filled with one colour, drawn with a tiny shader program.
#include <GLES2/gl2.h>

#include "eng/FrameDriver.h"
#include "eng/GLProgram.h"
#include "eng/GLStateCache.h"
#include "eng/GLView.h"
#include "eng/Node.h"
#include "eng/RenderSink.h"

namespace eng {
namespace {

const char* kVertexShader =
    "attribute vec2 a_position;\n"
    "uniform mat4 CC_MVPMatrix;\n"
    "void main() { gl_Position = CC_MVPMatrix * vec4(a_position, 0.0, 1.0); }\n";
const char* kFragmentShader =
    "precision mediump float;\n"
    "uniform vec4 u_color;\n"
    "void main() { gl_FragColor = u_color; }\n";
constexpr unsigned kPositionSlot = 0;

// Made once and kept for the process; it links itself again in a new GL context.
GLProgram* FillProgram() {
    static GLProgram* program = [] {
        GLProgram* made = GLProgram::create();
        made->retain();
        made->initWithSources(kVertexShader, kFragmentShader);
        made->bindAttribLocation("a_position", kPositionSlot);
        made->link();
        return made;
    }();
    return program;
}

}  // namespace

ColorLayer* ColorLayer::create(Color4B color) {
    const Size win = FrameDriver::shared()->getWinSize();
    return create(color, win.width, win.height);
}

ColorLayer* ColorLayer::create(Color4B color, float width, float height) {
    ColorLayer* layer = new ColorLayer();
    layer->color_ = color;
    layer->setContentSize(width, height);
    layer->autorelease();
    return layer;
}

void ColorLayer::draw(const Mat4& transform) {
    const Size size = getContentSize();
    if (size.width <= 0 || size.height <= 0 || color_.a == 0) return;
    GLProgram* fill = FillProgram();
    if (!fill->getProgram()) return;
    const GLfloat corners[] = {0, 0, size.width, 0, 0, size.height, size.width, size.height};

    // Drawn at once, so what was queued before it must reach the target first.
    FlushPendingDraws();
    if (RenderSink* sink = RenderSink::current()) {
        if (!sink->applyClipForImmediateDraw()) return;
    }
    fill->setUniformsForBuiltins(transform);
    fill->setUniform4f("u_color", color_.r / 255.0f, color_.g / 255.0f, color_.b / 255.0f, color_.a / 255.0f);
    // Straight (non-premultiplied) alpha.
    GLStateCache::blendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    GLStateCache::bindBuffer(GL_ARRAY_BUFFER, 0);
    GLStateCache::enableVertexAttribs(1u << kPositionSlot);
    glVertexAttribPointer(kPositionSlot, 2, GL_FLOAT, GL_FALSE, 0, corners);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

}  // namespace eng
