#pragma once
// Values the render queue and its drawables share.
#include <cstdint>

#include "eng/DrawTypes.h"

// A rectangle in design-resolution points.
struct Rectangle {
    float x = 0, y = 0, width = 0, height = 0;
};

// Vertex layout: nibbles 1-4 of kinds name the elements in vertex order (1
// position, 2 colour, 3 texture coordinate, 4 second texture coordinate; 0 ends
// the list), the same nibble of formats their formats (position 3 = two floats,
// 4 = three floats; colour 1 = four normalised bytes; coordinates 3 = two floats).
struct VertexDescription {
    uint32_t formats = 0x3140;
    uint32_t kinds = 0x3210;
    bool operator==(const VertexDescription&) const = default;
};

// Source and destination blend factors; (0, 0) leaves the blending as it is.
using BlendModeFunc = eng::BlendFunc;
// Wrap modes of s and t.
using TexAddressMode = eng::TexAddress;

// How the indices of an object are drawn.
enum PrimitiveMode : int {
    kPrimitiveQuadList = 4,  // six indices (two triangles) per primitive
    kPrimitiveTriangleStrip = 5,
    kPrimitiveTriangleFan = 6,
};

// Counters of one frame of the render queue (every flush of the frame together).
struct RenderStats {
    int objects = 0;       // objects queued
    int tasks = 0;         // runs of merged objects
    int drawCalls = 0;
    int primitives = 0;
    int stateChanges = 0;  // shader, blend, scissor, vertex buffer and wrap changes
    int binds = 0;         // texture binds
    int glCalls = 0;       // calls into the GL back end
};

struct ColorUniform {
    float r = 1, g = 1, b = 1, a = 1;
};
