/*
 * Keeps the draw state a drawable is given (textures, blend, address mode, shader, primitive mode)
 * and answers geometry, clip and uniform questions with neutral values that subclasses override.
 * describe() gathers the answers through the virtual accessors, so an overridden accessor reaches
 * the queue without any change to describe(). The base alone draws nothing: its vertex data is
 * null and its counts are zero, and RenderQueue::queueRenderObject drops such an object.
 */
#include "render/RenderObject.h"

RenderObject::RenderObject() = default;
RenderObject::~RenderObject() = default;

const void* RenderObject::vertexData() { return nullptr; }
int RenderObject::vertexCount() { return 0; }
int RenderObject::vertexSize() { return 0; }
const uint16_t* RenderObject::indexData() { return nullptr; }
int RenderObject::primitiveCount() { return 0; }
bool RenderObject::dynamicMode() { return dynamic_; }
const Rectangle* RenderObject::scissorRect() { return nullptr; }
int RenderObject::numTextures() { return textureCount_; }
eng::Texture2D* const* RenderObject::textureList() { return textures_; }

eng::Texture2D* RenderObject::getTexture(int index) {
    return index >= 0 && index < kMaxTextures ? textures_[index] : nullptr;
}

// The count kept here is the highest filled slot plus one, not the number of textures. On an empty
// object, filling slot 2 gives a count of 3 with slots 0 and 1 null, and the queue drops the
// object until slot 0 is filled. Setting slot 2 back to null then walks the count down to 0. An
// index out of range changes nothing.
void RenderObject::setTexture(int index, eng::Texture2D* texture, const Rectangle& rect) {
    if (index < 0 || index >= kMaxTextures) return;
    textures_[index] = texture;
    if (!textureRects_) textureRects_.reset(new Rectangle[kMaxTextures]);
    textureRects_[index] = rect;
    if (texture && index >= textureCount_) textureCount_ = static_cast<uint8_t>(index + 1);
    while (textureCount_ > 0 && !textures_[textureCount_ - 1]) --textureCount_;
}

BlendModeFunc RenderObject::textureBlendMode() { return blend_; }
void RenderObject::setTextureBlendMode(BlendModeFunc mode) { blend_ = mode; }
TexAddressMode RenderObject::textureAddressMode() { return address_; }
void RenderObject::setTextureAddressMode(TexAddressMode mode) { address_ = mode; }
bool RenderObject::smoothing() { return smoothing_; }
void RenderObject::setSmoothing(bool smoothing) { smoothing_ = smoothing; }
eng::GLProgram* RenderObject::shader() { return shader_; }
void RenderObject::setShader(eng::GLProgram* program) { shader_ = program; }
int RenderObject::getFloatUniformNum() { return 0; }
const char* RenderObject::getFloatUniformKey1() { return ""; }
const char* RenderObject::getFloatUniformKey2() { return ""; }
float RenderObject::getFloatUniformValue1() { return 0; }
float RenderObject::getFloatUniformValue2() { return 0; }
bool RenderObject::hasColorUniform() { return false; }
const char* RenderObject::getColorUniformKey() { return ""; }
ColorUniform RenderObject::getColorUniformValue() { return ColorUniform{}; }
VertexDescription RenderObject::getVertexDesc() { return description_; }
int RenderObject::getPrimitiveMode() { return primitiveMode_; }
void RenderObject::setPrimitiveMode(int mode) { primitiveMode_ = mode; }
void RenderObject::invalidateTexture() {}
void RenderObject::assertResources() {}

// A field added to RenderObjectState needs a line here and in every override, or the queue reads
// an indeterminate value.
void RenderObject::describe(RenderObjectState* state) {
    state->vertexData = vertexData();
    state->vertexCount = vertexCount();
    state->vertexSize = vertexSize();
    state->indexData = indexData();
    state->primitiveCount = primitiveCount();
    state->dynamicMode = dynamicMode();
    state->smoothing = smoothing();
    state->hasColorUniform = hasColorUniform();
    state->scissorRect = scissorRect();
    state->numTextures = numTextures();
    state->textureList = textureList();
    state->shader = shader();
    state->blend = textureBlendMode();
    state->address = textureAddressMode();
    state->floatUniformCount = getFloatUniformNum();
    state->description = getVertexDesc();
    state->primitiveMode = getPrimitiveMode();
}
