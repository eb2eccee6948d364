#pragma once
// One shared vertex and index store of the render queue, and one draw (task).
#include <cstdint>
#include <memory>

#include "render/GrowBuffer.h"
#include "render/RenderBuffers.h"
#include "render/RenderObject.h"
#include "render/RenderTypes.h"

struct VertexGroup {
    int vertexSize = 0;
    bool isStatic = false;
    std::unique_ptr<VertexBuffer> gpuVertices;  // made at the first commit
    std::unique_ptr<IndexBuffer> gpuIndices;
    GrowBuffer<uint8_t> vertexBytes;
    GrowBuffer<uint16_t> indices;
    int verticesThisFrame = 0;
    int indicesThisFrame = 0;
    int indicesBuilt = 0;  // kept from frame to frame by static groups
    bool indicesChanged = false;
    bool active = false;  // static groups: used this frame
};

struct RenderTask {
    static constexpr int kKeyLength = 64;  // 63 characters and the terminator

    VertexGroup* group = nullptr;
    VertexDescription description;
    int firstVertex = 0;
    int firstIndex = 0;
    int objectCount = 0;
    int vertexCount = 0;
    int primitiveCount = 0;
    int scissorIndex = -1;
    bool smoothing = false;
    BlendModeFunc blend;
    TexAddressMode address;
    bool hasColorUniform = false;
    char colorKey[kKeyLength] = {};
    ColorUniform color;
    int floatUniformCount = 0;
    char floatKeys[2][kKeyLength] = {};
    float floatValues[2] = {0, 0};
    int primitiveMode = kPrimitiveQuadList;
    int textureCount = 0;
    eng::Texture2D* textures[RenderObject::kMaxTextures] = {};
    eng::GLProgram* shader = nullptr;
};
