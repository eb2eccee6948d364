#pragma once
// Plain drawing types shared by the textured nodes and the system's render queue.
#include <cstdint>

namespace eng {

// Which program a sprite draws with: its colour times the texel, grey, or red.
enum class SpriteShade { Normal, Grey, Red };

// A rectangle with its origin at (x, y).
struct Rect {
    float x = 0, y = 0, width = 0, height = 0;
};

struct Color3B {
    uint8_t r = 255, g = 255, b = 255;
    bool operator==(const Color3B&) const = default;
};

// GL blend factors; the default blends straight (not premultiplied) alpha.
struct BlendFunc {
    uint32_t src = 0x0302;  // GL_SRC_ALPHA
    uint32_t dst = 0x0303;  // GL_ONE_MINUS_SRC_ALPHA
    bool operator==(const BlendFunc&) const = default;
};

// GL wrap modes of a texture's two axes.
struct TexAddress {
    uint32_t s = 0x812F;  // GL_CLAMP_TO_EDGE
    uint32_t t = 0x812F;
    bool operator==(const TexAddress&) const = default;
};

// One vertex of a textured quad: position, colour, texture coordinate (24 bytes).
struct V3F_C4B_T2F {
    float x = 0, y = 0, z = 0;
    uint8_t r = 255, g = 255, b = 255, a = 255;
    float u = 0, v = 0;
};
static_assert(sizeof(V3F_C4B_T2F) == 24, "the render queue takes 24-byte vertices");

// Corners in the order the quad index pattern {0, 1, 2, 3, 2, 1} expects.
struct V3F_C4B_T2F_Quad {
    V3F_C4B_T2F tl, bl, tr, br;
};
static_assert(sizeof(V3F_C4B_T2F_Quad) == 96, "a quad is four packed vertices");

}  // namespace eng
