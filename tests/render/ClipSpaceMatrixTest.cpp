// Programs whose vertex stage multiplies by CC_MVPMatrix draw the queue's
// clip-space vertices where they are, whatever the matrix stack holds.
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include "RenderTestSupport.h"
#include "eng/MatrixStack.h"
#include "eng/RenderSink.h"
#include "render/RecordingGLBackend.h"
#include "render/RenderContext.h"
#include "render/RenderQueue.h"
#include "render/ShaderRegistry.h"

namespace rendertest {
namespace {

const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// A quad over clip x, y in [-0.5, 0) in the vertex layout the queue's sprites use.
eng::V3F_C4B_T2F_Quad ClipQuad() {
    eng::V3F_C4B_T2F_Quad quad;
    auto set = [](eng::V3F_C4B_T2F& v, float x, float y, float u, float t) {
        v.x = x, v.y = y, v.u = u, v.v = t;
        v.r = v.g = v.b = v.a = 0;  // channel selector: the texture's alpha
    };
    set(quad.tl, -0.5f, 0, 0, 0);
    set(quad.bl, -0.5f, -0.5f, 0, 1);
    set(quad.tr, 0, 0, 1, 0);
    set(quad.br, 0, -0.5f, 1, 1);
    return quad;
}

class ClipSpaceMatrixTest : public GLTest {
protected:
    ClipSpaceMatrixTest() : GLTest(32, 32) {}
    void SetUp() override {
        GLTest::SetUp();
        white = SolidTexture(2, 2, {255, 255, 255, 255}, "white.png");
        quad = ClipQuad();
        draw.quads = &quad;
        draw.quadCount = 1;
        draw.texture = white;
        draw.program = ShaderRegistry::programForKey("ShaderChannelRenderAlpha");
        draw.colorUniformName = "u_color";
        draw.colorUniform[0] = 1, draw.colorUniform[1] = 0, draw.colorUniform[2] = 0, draw.colorUniform[3] = 1;
        // The model-view moved, as inside any translated node.
        eng::MatrixStack::load(eng::MatrixMode::Projection, eng::MatrixStack::centredOrtho({32, 32}));
        eng::MatrixStack::load(eng::MatrixMode::ModelView, eng::Mat4::translation(7, 5));
    }
    void TearDown() override {
        RenderContext::Instance()->setBackend(nullptr);
        GLTest::TearDown();
    }
    eng::Texture2D* white = nullptr;
    eng::V3F_C4B_T2F_Quad quad;
    eng::QuadDraw draw;
};

TEST_F(ClipSpaceMatrixTest, MatrixProgramsGetTheIdentityAndClipProgramsNothing) {
    RecordingGLBackend gl;
    RenderContext::Instance()->setBackend(&gl);
    eng::RenderSink::current()->queueQuads(&draw);
    eng::QuadDraw sprite = draw;
    sprite.program = ShaderRegistry::programForKey("ShaderPositionTextureColorNMVP");
    sprite.colorUniformName = nullptr;
    eng::RenderSink::current()->queueQuads(&sprite);
    eng::RenderSink::current()->flush();
    const std::vector<GLCall> matrices = gl.callsOf("glUniformMatrix4fv");
    ASSERT_EQ(matrices.size(), 1u);
    EXPECT_EQ(matrices[0].name, "CC_MVPMatrix");
    EXPECT_EQ(matrices[0].floats, std::vector<float>(kIdentity, kIdentity + 16));
    // Set right after the program is made current, before the draw.
    const std::vector<GLCall>& calls = gl.calls();
    size_t use = 0, matrix = 0, firstDraw = 0;
    for (size_t i = 0; i < calls.size(); ++i) {
        if (calls[i].op == "glUseProgram" && !use) use = i + 1;
        if (calls[i].op == "glUniformMatrix4fv") matrix = i + 1;
        if (calls[i].op == "glDrawElements" && !firstDraw) firstDraw = i + 1;
    }
    EXPECT_LT(use, matrix);
    EXPECT_LT(matrix, firstDraw);
    EXPECT_EQ(gl.callsOf("glDrawElements").size(), 2u);
}

TEST_F(ClipSpaceMatrixTest, DrawsAtItsClipCoordinates) {
    RenderContext::Instance()->setBackend(nullptr);
    view_->makeCurrent();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    eng::RenderSink::current()->queueQuads(&draw);
    eng::RenderSink::current()->endFrame();
    const std::vector<uint8_t> frame = Frame();
    // Clip [-0.5, 0) is pixels 8..15 on both axes (rows counted from the bottom).
    auto at = [&](int x, int y) { return PixelAt(frame, 32, x, 31 - y); };
    EXPECT_EQ(at(8, 8), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(at(15, 15), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(at(16, 16), (Rgba{0, 0, 0, 255}));
    EXPECT_EQ(at(7, 7), (Rgba{0, 0, 0, 255}));
    EXPECT_EQ(at(15 + 7, 15 + 5), (Rgba{0, 0, 0, 255}));
}

}  // namespace
}  // namespace rendertest
