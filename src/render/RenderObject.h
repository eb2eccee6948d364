#pragma once
// What a drawable hands to the render queue. The drawable owns it and keeps its
// vertex data, index list and texture list alive until the next flush. The
// base answers the defaults and stores what its setters are given.
#include <cstdint>
#include <memory>

#include "render/RenderTypes.h"

namespace eng {
class GLProgram;
class Texture2D;
}  // namespace eng

// What the queue reads from an object when it is queued, in one piece.
// describe() sets every field (the queue does not clear it first: it is read
// for every object queued).
struct RenderObjectState {
    const void* vertexData;
    int vertexCount;
    int vertexSize;
    const uint16_t* indexData;
    int primitiveCount;
    bool dynamicMode;
    bool smoothing;
    bool hasColorUniform;
    const Rectangle* scissorRect;
    int numTextures;
    eng::Texture2D* const* textureList;
    eng::GLProgram* shader;
    BlendModeFunc blend;
    TexAddressMode address;
    int floatUniformCount;
    VertexDescription description;
    int primitiveMode;
};

class RenderObject {
public:
    static constexpr int kMaxTextures = 8;

    RenderObject();
    virtual ~RenderObject();
    virtual const void* vertexData();
    virtual int vertexCount();
    // Bytes per vertex: a multiple of 4 below 128.
    virtual int vertexSize();
    // 16-bit indices, counted from the object's first vertex; null gives the
    // standard pattern (quads {0, 1, 2, 3, 2, 1} each, strips and fans 0, 1, 2, ...).
    virtual const uint16_t* indexData();
    virtual int primitiveCount();
    // Objects in dynamic mode never reuse the indices of an earlier frame.
    virtual bool dynamicMode();
    // Its own clip (null: the queue's scissor stack decides).
    virtual const Rectangle* scissorRect();
    virtual int numTextures();
    virtual eng::Texture2D* const* textureList();
    virtual eng::Texture2D* getTexture(int index);
    virtual void setTexture(int index, eng::Texture2D* texture, const Rectangle& rect);
    virtual BlendModeFunc textureBlendMode();
    virtual void setTextureBlendMode(BlendModeFunc mode);
    virtual TexAddressMode textureAddressMode();
    virtual void setTextureAddressMode(TexAddressMode mode);
    virtual bool smoothing();
    virtual void setSmoothing(bool smoothing);
    virtual eng::GLProgram* shader();
    virtual void setShader(eng::GLProgram* program);
    // Up to two float uniforms set by name before the object is drawn.
    virtual int getFloatUniformNum();
    virtual const char* getFloatUniformKey1();
    virtual const char* getFloatUniformKey2();
    virtual float getFloatUniformValue1();
    virtual float getFloatUniformValue2();
    // A four-float uniform set by name before the object is drawn.
    virtual bool hasColorUniform();
    virtual const char* getColorUniformKey();
    virtual ColorUniform getColorUniformValue();
    virtual VertexDescription getVertexDesc();
    virtual int getPrimitiveMode();
    virtual void setPrimitiveMode(int mode);
    virtual void invalidateTexture();
    virtual void assertResources();
    // All the answers above that the queue needs for every object, in one call
    // (uniform keys and values are asked for only when a draw takes them). The
    // base asks the accessors one by one; an object may answer at once, and then
    // must set every field to what its accessors would give.
    virtual void describe(RenderObjectState* state);

protected:
    eng::Texture2D* textures_[kMaxTextures] = {};
    std::unique_ptr<Rectangle[]> textureRects_;  // made by the first setTexture
    uint8_t textureCount_ = 0;
    BlendModeFunc blend_;
    TexAddressMode address_;
    bool smoothing_ = false;
    bool dynamic_ = false;
    eng::GLProgram* shader_ = nullptr;
    VertexDescription description_;
    int primitiveMode_ = kPrimitiveQuadList;
};
