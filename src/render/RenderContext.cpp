/*
 * Compares the requested program, vertex layout, index buffer and scissor box with what was last
 * sent and forwards only differences, while texture binds and nonzero blend pairs go out even when
 * they repeat. A cached value can also be unknown, shown by a Known flag or a null pointer, and
 * the raw operations that bind a buffer must leave that cache truthful. A new back end or GL
 * context raises the generation and drops the cache, so a GPU buffer belongs to the generation it
 * was made in. The draw calls use whatever is bound, so program, buffers and uniforms have to be
 * set before them.
 */
#include "render/RenderContext.h"

#include <GLES2/gl2.h>

#include <cmath>

#include "diag/Log.h"
#include "eng/GLProgram.h"
#include "eng/GLView.h"
#include "eng/Texture2D.h"
#include "render/GLESBackend.h"

namespace {

// Limits on the count of one upload, checked beside the buffer's own capacity. A count over either
// one is logged and nothing is sent.
constexpr int kMaxVertexBufferCount = 32767;
constexpr int kMaxIndexBufferCount = 65535;

bool Repeats(uint32_t mode) {
    return mode == GL_REPEAT || mode == GL_MIRRORED_REPEAT;
}

}  // namespace

RenderContext* RenderContext::Instance() {
    // The object is never deleted, so pointers to it stay valid even in destructors that run at
    // exit.
    static RenderContext* context = new RenderContext();
    return context;
}

RenderContext::RenderContext() : backend_(GLESBackend::Instance()) {}

void RenderContext::setBackend(GLBackend* backend) {
    GLBackend* next = backend ? backend : GLESBackend::Instance();
    // Naming the back end already in use keeps both the cache and the generation, so existing GPU
    // buffers stay usable.
    if (next == backend_) return;
    backend_ = next;
    ++backendGeneration_;
    invalidate();
}

// A changed context is noticed only when this is called, so it has to run before cached state or
// older buffers are relied on.
uint64_t RenderContext::generation() {
    const uint64_t serial = eng::GLView::contextSerial();
    if (serial != contextSerial_) {
        // A new GL context starts from GL's defaults, whatever was cached.
        contextSerial_ = serial;
        ++backendGeneration_;
        invalidate();
    }
    return backendGeneration_;
}

void RenderContext::setDesignMapping(float scaleX, float scaleY, const Rectangle& viewport, float zoom) {
    designScaleX_ = scaleX;
    designScaleY_ = scaleY;
    viewport_ = viewport;
    zoom_ = zoom;
    // The same rectangle may land on other pixels now, so the next setScissor sends its box again.
    scissorKnown_ = false;
}

void RenderContext::scissorBox(const Rectangle& rect, int box[4]) const {
    // Both edges are rounded, so neighbouring rectangles share their border pixels.
    const float x = rect.x / backBufferScaleX_, w = rect.width / backBufferScaleX_;
    const float y = rect.y / backBufferScaleY_, h = rect.height / backBufferScaleY_;
    // The size is taken from the rounded edges and not rounded by itself. With a scale of 1.5 and
    // no offset, x 1 and width 1 give edges 2 and 3; the neighbour at x 2 gives 3 and 5. The boxes
    // meet at pixel 3, where a width rounded alone (1.5 to 2) would overlap.
    const long left = std::lround(zoom_ * (designScaleX_ * x + viewport_.x));
    const long right = std::lround(zoom_ * (designScaleX_ * (x + w) + viewport_.x));
    const long bottom = std::lround(zoom_ * (designScaleY_ * y + viewport_.y));
    const long top = std::lround(zoom_ * (designScaleY_ * (y + h) + viewport_.y));
    box[0] = static_cast<int>(left);
    box[1] = static_cast<int>(bottom);
    box[2] = static_cast<int>(right - left);
    box[3] = static_cast<int>(top - bottom);
}

bool RenderContext::setShader(eng::GLProgram* program) {
    // The flag tells "no program was set" from "unknown": after invalidate() shader_ is null, yet
    // a request for null must still be sent.
    if (shaderKnown_ && program == shader_) return false;
    shader_ = program;
    shaderKnown_ = true;
    ++stateChanges_;
    gl().useProgram(program);
    return true;
}

void RenderContext::setVertexBuffer(VertexBuffer* buffer, VertexDescription description) {
    // A match skips the attribute pointers as well as the bind. Code that binds another array
    // buffer must therefore clear vertexBuffer_, as the create and upload methods do.
    if (buffer == vertexBuffer_ && description == description_) return;
    vertexBuffer_ = buffer;
    description_ = description;
    ++stateChanges_;
    gl().bindBuffer(GL_ARRAY_BUFFER, buffer ? buffer->name() : 0);
    if (!buffer) return;

    struct Element {
        unsigned attribute;
        int components;
        unsigned type;
        bool normalized;
        int bytes;
    };
    Element elements[4];
    int count = 0;
    for (int slot = 1; slot <= 4; ++slot) {
        // Each slot is four bits, starting at bit 4; the lowest four bits are not read. Kinds
        // 0x3210 with formats 0x3140 give a three-float position, a four-byte colour and a
        // two-float texture coordinate, at offsets 0, 12 and 16, 24 bytes together. A kind of 0
        // ends the list.
        const uint32_t kind = (description.kinds >> (4 * slot)) & 0xF;
        const uint32_t format = (description.formats >> (4 * slot)) & 0xF;
        if (kind == 0) break;
        switch (kind) {
            case 1:
                if (format == 3 || format == 4) {
                    elements[count++] = Element{0, format == 3 ? 2 : 3, GL_FLOAT, false, format == 3 ? 8 : 12};
                } else {
                    CCLog(4, "RenderContext::rawSetVertexBuffer Error[vPos] %u %u", kind, format);
                }
                break;
            case 2:
                if (format == 1) elements[count++] = Element{1, 4, GL_UNSIGNED_BYTE, true, 4};
                else CCLog(4, "RenderContext::rawSetVertexBuffer Error[vColor] %u %u", kind, format);
                break;
            case 3:
                if (format == 3) elements[count++] = Element{2, 2, GL_FLOAT, false, 8};
                else CCLog(4, "RenderContext::rawSetVertexBuffer Error[vTexUv] %u %u", kind, format);
                break;
            case 4:
                if (format == 3) elements[count++] = Element{3, 2, GL_FLOAT, false, 8};
                else CCLog(4, "RenderContext::rawSetVertexBuffer Error[vTexUv1] %u %u", kind, format);
                break;
            default: break;
        }
    }
    uint32_t wanted = 0;
    // One bit per attribute. Going from attributes 0, 1 and 2 (binary 0111) to 0 and 2 (0101) only
    // disables attribute 1; when the enabled set is unknown, all four are sent.
    for (int i = 0; i < count; ++i) wanted |= 1u << elements[i].attribute;
    for (unsigned attribute = 0; attribute < 4; ++attribute) {
        const uint32_t bit = 1u << attribute;
        const bool on = wanted & bit;
        if (attributesKnown_ && ((enabledAttributes_ & bit) != 0) == on) continue;
        // An attribute of an earlier layout left enabled would read past this one's data.
        if (on) gl().enableVertexAttribArray(attribute);
        else gl().disableVertexAttribArray(attribute);
    }
    enabledAttributes_ = wanted;
    attributesKnown_ = true;
    // The buffer's stride is the vertex size the data was laid out with.
    int offset = 0;
    for (int i = 0; i < count; ++i) {
        const Element& e = elements[i];
        // GL ties each attribute to the array buffer bound at the moment of this call, so the bind
        // above has to come first.
        gl().vertexAttribPointer(e.attribute, e.components, e.type, e.normalized, buffer->stride(), offset);
        offset += e.bytes;
    }
}

void RenderContext::setDefaultVertexBuffer() {
    gl().bindBuffer(GL_ARRAY_BUFFER, 0);
    gl().bindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    vertexBuffer_ = nullptr;
    indexBuffer_ = nullptr;
}

void RenderContext::setTextureAt(int unit, eng::Texture2D* texture) {
    ++binds_;
    gl().bindTexture(static_cast<unsigned>(unit), texture ? texture->getSgTextureHandle() : 0);
}

void RenderContext::applyTextureAddress(int unit, eng::Texture2D* texture, TexAddressMode mode) {
    // A wrap value of 0 on either axis asks for nothing, and the texture keeps the modes it has.
    if (!texture || mode.s == 0 || mode.t == 0) return;
    if (texture->requestedAddress() == mode) return;
    const TexAddressMode applied = texture->supportedAddress(mode);
    if (applied != mode) {
        CCLog(1, "texture %s is %dx%d, not a power of two: repeat refused, clamp-to-edge kept on %s",
              texture->getDebugName().c_str(), texture->getPixelsWide(), texture->getPixelsHigh(),
              Repeats(mode.s) && Repeats(mode.t) ? "s and t" : Repeats(mode.s) ? "s" : "t");
    }
    const TexAddressMode had = texture->appliedAddress();
    // Wrap modes belong to the texture bound on the unit, so the caller must have bound this
    // texture there already.
    if (applied.s != had.s) gl().texParameter(static_cast<unsigned>(unit), GL_TEXTURE_WRAP_S, static_cast<int>(applied.s));
    if (applied.t != had.t) gl().texParameter(static_cast<unsigned>(unit), GL_TEXTURE_WRAP_T, static_cast<int>(applied.t));
    if (applied != had) ++stateChanges_;
    // The request is recorded beside the result. A refused repeat then matches at the first
    // comparison next time and is not logged again for each draw.
    texture->recordAddress(mode, applied);
}

void RenderContext::setScissor(const Rectangle* rect) {
    const bool on = rect && rect->width > 0 && rect->height > 0;
    int box[4] = {0, 0, 0, 0};
    if (on) scissorBox(*rect, box);
    // The comparison is in pixels, so different rectangles that round to the same box cost no
    // call. With the scissor off on both sides the box does not matter.
    if (scissorKnown_ && on == scissorOn_ &&
        (!on || (box[0] == scissorBox_[0] && box[1] == scissorBox_[1] && box[2] == scissorBox_[2] &&
                 box[3] == scissorBox_[3])))
        return;
    // Kept in design points, so that restoreRenderState can work out the box again under the
    // mapping of that time.
    if (on) scissorRect_ = *rect;
    ++stateChanges_;
    if (on) {
        if (!scissorKnown_ || !scissorOn_) gl().enable(GL_SCISSOR_TEST);
        gl().scissor(box[0], box[1], box[2], box[3]);
        for (int i = 0; i < 4; ++i) scissorBox_[i] = box[i];
    } else {
        gl().disable(GL_SCISSOR_TEST);
    }
    scissorOn_ = on;
    scissorKnown_ = true;
}

void RenderContext::setBlendMode(uint32_t source, uint32_t destination) {
    // The pair (0, 0) leaves the current blend in place.
    if (source == 0 && destination == 0) return;
    // Only a different pair counts as a state change, but an equal one is still passed to the back
    // end below.
    if (!(blend_.src == source && blend_.dst == destination)) ++stateChanges_;
    blend_ = BlendModeFunc{source, destination};
    gl().blendFunc(source, destination);
}

// Stored only. Wrap modes reach GL per texture, through applyTextureAddress.
void RenderContext::setAddressMode(uint32_t s, uint32_t t) {
    address_ = TexAddressMode{s, t};
}

void RenderContext::setTextureFilter(int minFilter, int magFilter) {
    minFilter_ = minFilter;
    magFilter_ = magFilter;
}

void RenderContext::setCullMode(int mode) {
    cullMode_ = mode;
}

void RenderContext::setDepthTest(bool enabled, int compare) {
    depthTest_ = enabled;
    depthCompare_ = compare;
}

void RenderContext::setStencilOperation(int fail, int depthFail, int pass) {
    stencil_[0] = fail;
    stencil_[1] = depthFail;
    stencil_[2] = pass;
}

void RenderContext::setStencilReference(int reference, int mask) {
    stencil_[3] = reference;
    stencil_[4] = mask;
}

void RenderContext::setColorMask(bool r, bool g, bool b, bool a) {
    colorMask_[0] = r;
    colorMask_[1] = g;
    colorMask_[2] = b;
    colorMask_[3] = a;
}

void RenderContext::setBackBufferScale(float x, float y) {
    // scissorBox divides by these scales, so zero and negative values are ignored and the earlier
    // scale stays.
    if (x <= 0 || y <= 0) return;
    backBufferScaleX_ = x;
    backBufferScaleY_ = y;
    scissorKnown_ = false;
}

void RenderContext::configureBackBuffer(int, int) {}

void RenderContext::setViewProjection(const float matrix[16]) {
    for (int i = 0; i < 16; ++i) viewProjection_[i] = matrix[i];
}

void RenderContext::ResetContext() {
    setTextureAt(0, nullptr);
    // Sent whatever the cache says, and the cache is then made to agree; setScissor could have
    // skipped the call.
    gl().disable(GL_SCISSOR_TEST);
    scissorOn_ = false;
    scissorKnown_ = true;
    // Between flushes the engine's own drawers (a colour layer, a render
    // texture) set their vertex layout through the engine's state cache: what
    // this context knew of the attributes holds only within one flush.
    vertexBuffer_ = nullptr;
    attributesKnown_ = false;
}

void RenderContext::initializeRenderStatus() {
    // Of these calls only the blend mode and the scissor can reach the back end; cull mode, depth
    // test and address mode are just stored.
    setCullMode(3);
    setDepthTest(true, 0);
    setBlendMode(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    setAddressMode(0, 0);
    setScissor(nullptr);
}

void RenderContext::restoreRenderState() {
    // Copied before invalidate() because that clears shader_. The blend pair is not cleared there,
    // so it can be read from the member afterwards.
    eng::GLProgram* shader = shader_;
    const bool scissorOn = scissorOn_;
    const Rectangle scissor = scissorRect_;
    invalidate();
    setShader(shader);
    setBlendMode(blend_.src, blend_.dst);
    setScissor(scissorOn ? &scissor : nullptr);
}

void RenderContext::restoreContext() {
    restoreRenderState();
}

// Drops what decides whether a call may be skipped. The blend pair, the scissor rectangle and its
// on/off state survive for restoreRenderState. Until setShader runs again, currentShader() is null
// and setMatrixUniform does nothing.
void RenderContext::invalidate() {
    shader_ = nullptr;
    shaderKnown_ = false;
    vertexBuffer_ = nullptr;
    indexBuffer_ = nullptr;
    attributesKnown_ = false;
    enabledAttributes_ = 0;
    scissorKnown_ = false;
}

std::unique_ptr<VertexBuffer> RenderContext::createVertexBuffer(int capacity, int stride) {
    const unsigned name = gl().genBuffer();
    gl().bindBuffer(GL_ARRAY_BUFFER, name);
    // Reserves storage without contents. The size is multiplied in 64 bits, so a large capacity
    // times stride does not overflow an int.
    gl().bufferData(GL_ARRAY_BUFFER, static_cast<int64_t>(capacity) * stride, nullptr, GL_DYNAMIC_DRAW);
    // The new buffer is bound but no attribute points into it, so the next setVertexBuffer with a
    // buffer must do its full work.
    vertexBuffer_ = nullptr;
    return std::make_unique<VertexBuffer>(name, capacity, stride);
}

std::unique_ptr<IndexBuffer> RenderContext::createIndexBuffer(int capacity) {
    const unsigned name = gl().genBuffer();
    gl().bindBuffer(GL_ELEMENT_ARRAY_BUFFER, name);
    gl().bufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<int64_t>(capacity) * 2, nullptr, GL_DYNAMIC_DRAW);
    auto buffer = std::make_unique<IndexBuffer>(name, capacity);
    // Unlike a vertex buffer, an index buffer needs nothing beyond the bind, so it can be recorded
    // as the current one.
    indexBuffer_ = buffer.get();
    return buffer;
}

void RenderContext::uploadVertexData(VertexBuffer* buffer, const void* data, int count) {
    if (!buffer || !buffer->hasResource() || count > kMaxVertexBufferCount || count > buffer->capacity()) {
        // The queue refuses objects that would not fit, so this is a caller's fault; nothing is sent.
        CCLog(4, "rawUploadVertexData ERROR INFO %d  glVertexBuffer %d", count, buffer ? int(buffer->name()) : 0);
        return;
    }
    gl().bindBuffer(GL_ARRAY_BUFFER, buffer->name());
    gl().bufferSubData(GL_ARRAY_BUFFER, 0, static_cast<int64_t>(count) * buffer->stride(), data);
    // The attribute pointers may still refer to another buffer. Clearing the pointer makes
    // setVertexBuffer set them again, even for the buffer just filled.
    vertexBuffer_ = nullptr;
}

void RenderContext::uploadIndexData(IndexBuffer* buffer, const uint16_t* data, int count) {
    if (!buffer || !buffer->hasResource() || count > kMaxIndexBufferCount || count > buffer->capacity()) {
        CCLog(4, "rawUpLoadIndexData ERROR INFO %d  pIndexBuffer %d", count, buffer ? int(buffer->name()) : 0);
        return;
    }
    gl().bindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer->name());
    gl().bufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, static_cast<int64_t>(count) * 2, data);
    indexBuffer_ = buffer;
}

void RenderContext::bindIndexBuffer(IndexBuffer* buffer) {
    if (buffer == indexBuffer_) return;
    indexBuffer_ = buffer;
    gl().bindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer ? buffer->name() : 0);
}

void RenderContext::deleteBuffer(RenderResource* buffer) {
    if (!buffer || !buffer->hasResource()) return;
    unsigned name = 0;
    if (auto* vertices = dynamic_cast<VertexBuffer*>(buffer)) {
        name = vertices->name();
        // A buffer allocated later may get the same address. A stale pointer here would make it
        // look bound already, and its bind would be skipped.
        if (vertices == vertexBuffer_) vertexBuffer_ = nullptr;
    } else if (auto* indices = dynamic_cast<IndexBuffer*>(buffer)) {
        name = indices->name();
        if (indices == indexBuffer_) indexBuffer_ = nullptr;
    }
    if (name) gl().deleteBuffer(name);
    // Sets the name to 0, so a second call for the same buffer returns at the top. The C++ object
    // itself stays with its owner.
    buffer->disposeResource();
}

void RenderContext::drawArrays(int mode, int first, int count) {
    if (count <= 0) return;
    ++drawCalls_;
    gl().drawArrays(static_cast<unsigned>(mode), first, count);
}

void RenderContext::setMatrixUniform(const char* name, const float matrix[16]) {
    if (!shader_) return;
    gl().uniformMatrix4(shader_, name, matrix);
}

void RenderContext::drawPrimitives(int mode, int firstIndex, int count) {
    if (count <= 0) return;
    // GL wants a byte offset and an index count. Three quads from index 12 become 18 indices from
    // byte 24; a strip or fan of three triangles takes 5 indices.
    const int64_t offset = static_cast<int64_t>(firstIndex) * 2;
    switch (mode) {
        case kPrimitiveQuadList: gl().drawElements(GL_TRIANGLES, count * 6, GL_UNSIGNED_SHORT, offset); break;
        case kPrimitiveTriangleStrip:
            gl().drawElements(GL_TRIANGLE_STRIP, count + 2, GL_UNSIGNED_SHORT, offset);
            break;
        case kPrimitiveTriangleFan: gl().drawElements(GL_TRIANGLE_FAN, count + 2, GL_UNSIGNED_SHORT, offset); break;
        default: return;
    }
    ++drawCalls_;
}

void RenderContext::setFloatUniform(const char* name, float value) {
    gl().uniform1f(shader_, name, value);
}

void RenderContext::setColorUniform(const char* name, const ColorUniform& value) {
    gl().uniform4f(shader_, name, value.r, value.g, value.b, value.a);
}

void RenderContext::setIdentityMatrixUniform(eng::GLProgram* program) {
    static const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    if (!program || program->vertexSource().find(eng::GLProgram::kUniformMVPMatrix) == std::string::npos) return;
    gl().uniformMatrix4(program, eng::GLProgram::kUniformMVPMatrix, kIdentity);
}
