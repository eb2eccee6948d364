#pragma once
// The GL state under the render queue: it keeps the current values and issues
// a GL call only when one changes. All GL goes through the back end (GL ES by
// default, a recorder in tests); program, texture and blend changes of the GL ES
// back end pass through the engine's own GL state cache.
#include <cstdint>
#include <memory>

#include "render/GLBackend.h"
#include "render/RenderBuffers.h"
#include "render/RenderTypes.h"

namespace eng {
class GLProgram;
class Texture2D;
}  // namespace eng

class RenderContext {
public:
    static constexpr int kMaxTextureUnits = 8;

    static RenderContext* Instance();
    RenderContext();

    // Null puts the GL ES back end back. The cached state is forgotten.
    void setBackend(GLBackend* backend);
    GLBackend* backend() const { return backend_; }
    // Changes with the back end and with the GL context: GPU buffers made in an
    // earlier generation are gone.
    uint64_t generation();

    // How design points map to frame pixels (the view's scale, where the design
    // area lands in the frame, and a zoom factor).
    void setDesignMapping(float scaleX, float scaleY, const Rectangle& viewport, float zoom);
    // The scissor box of a rectangle in design points, in frame pixels (x, y, width, height).
    void scissorBox(const Rectangle& rect, int box[4]) const;

    // --- Cached state ---
    // True when the program was made current (it was not already).
    bool setShader(eng::GLProgram* program);
    eng::GLProgram* currentShader() const { return shader_; }
    void setVertexBuffer(VertexBuffer* buffer, VertexDescription description);
    // Unbinds the array and element buffers.
    void setDefaultVertexBuffer();
    // Always binds (null unbinds the unit).
    void setTextureAt(int unit, eng::Texture2D* texture);
    // Gives texture (bound on unit) the wrap modes, unless it has them already.
    // Repeat on an axis of a texture that is not a power of two in both sides is
    // refused with a level-1 line; that axis stays clamp-to-edge.
    void applyTextureAddress(int unit, eng::Texture2D* texture, TexAddressMode mode);
    // Null or a rectangle with no area: no scissor.
    void setScissor(const Rectangle* rect);
    // Passes on every pair but (0, 0).
    void setBlendMode(uint32_t source, uint32_t destination);
    // The context-wide wrap value of the initial state; textures keep their own.
    void setAddressMode(uint32_t s, uint32_t t);
    // These are kept only: the engine sets that state itself.
    void setTextureFilter(int minFilter, int magFilter);
    void setCullMode(int mode);
    void setDepthTest(bool enabled, int compare);
    void setStencilOperation(int fail, int depthFail, int pass);
    void setStencilReference(int reference, int mask);
    void setColorMask(bool r, bool g, bool b, bool a);
    void setBackBufferScale(float x, float y);
    void configureBackBuffer(int width, int height);
    void setViewProjection(const float matrix[16]);
    // Unbinds texture unit 0, switches the scissor test off and forgets the vertex
    // buffer and attributes (others may have changed them since the last flush).
    void ResetContext();
    // Cull mode 3, depth test on with compare 0, blend (770, 771), address (0, 0), no scissor.
    void initializeRenderStatus();
    // Send every cached value again.
    void restoreRenderState();
    void restoreContext();
    // Forgets every cached value (nothing is sent).
    void invalidate();

    // --- Raw operations ---
    std::unique_ptr<VertexBuffer> createVertexBuffer(int capacity, int stride);
    std::unique_ptr<IndexBuffer> createIndexBuffer(int capacity);
    void uploadVertexData(VertexBuffer* buffer, const void* data, int count);
    void uploadIndexData(IndexBuffer* buffer, const uint16_t* data, int count);
    void bindIndexBuffer(IndexBuffer* buffer);
    // Deletes the buffer's GL object when it still has one.
    void deleteBuffer(RenderResource* buffer);
    // count primitives of mode from the bound index buffer, starting at firstIndex.
    void drawPrimitives(int mode, int firstIndex, int count);
    // count vertices of mode from the bound vertex buffer, starting at first.
    void drawArrays(int mode, int first, int count);
    // A 4x4 matrix uniform of the current program (skipped when it lacks it).
    void setMatrixUniform(const char* name, const float matrix[16]);
    void setFloatUniform(const char* name, float value);
    void setColorUniform(const char* name, const ColorUniform& value);
    // Sets a matrix-stage program's CC_MVPMatrix to the identity: the queue's
    // vertices are in clip space already. Programs without it are skipped.
    void setIdentityMatrixUniform(eng::GLProgram* program);

    // Running counters since the context was made.
    int64_t glCalls() const { return glCalls_; }
    int64_t stateChanges() const { return stateChanges_; }
    int64_t binds() const { return binds_; }
    int64_t drawCalls() const { return drawCalls_; }

private:
    GLBackend& gl() {
        ++glCalls_;
        return *backend_;
    }

    GLBackend* backend_;
    uint64_t backendGeneration_ = 0;
    uint64_t contextSerial_ = 0;
    eng::GLProgram* shader_ = nullptr;
    bool shaderKnown_ = false;
    VertexBuffer* vertexBuffer_ = nullptr;
    VertexDescription description_;
    uint32_t enabledAttributes_ = 0;
    bool attributesKnown_ = false;
    IndexBuffer* indexBuffer_ = nullptr;
    bool scissorOn_ = false;
    bool scissorKnown_ = false;
    int scissorBox_[4] = {0, 0, 0, 0};
    Rectangle scissorRect_;
    float backBufferScaleX_ = 1, backBufferScaleY_ = 1;
    float designScaleX_ = 1, designScaleY_ = 1, zoom_ = 1;
    Rectangle viewport_{0, 0, 960, 640};
    BlendModeFunc blend_;
    TexAddressMode address_;
    int cullMode_ = 3;
    bool depthTest_ = true;
    int depthCompare_ = 0;
    int minFilter_ = 0, magFilter_ = 0;
    int stencil_[5] = {0, 0, 0, 0, 0};
    bool colorMask_[4] = {true, true, true, true};
    float viewProjection_[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    int64_t glCalls_ = 0, stateChanges_ = 0, binds_ = 0, drawCalls_ = 0;
};
