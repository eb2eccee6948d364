#pragma once
// The projection and model-view matrix stacks that drawing code reads
// "projection x model-view as current at this moment" from. The frame driver
// sets the centred orthographic projection over the design size and a
// model-view that puts the design origin at the bottom-left corner; nodes push
// their transforms while they are visited. GL thread only.
#include <vector>

#include "eng/Geometry.h"

namespace eng {

enum class MatrixMode { ModelView, Projection };

class MatrixStack {
public:
    // ortho(-w/2, w/2, -h/2, h/2): the design area centred on the origin. View
    // depths from -(2 x eye distance + 1024) to +1024 are kept, so cameras up to
    // twice the eye distance from their plane see it.
    static Mat4 centredOrtho(Size size);
    // The view of a plain scene: its origin at the bottom-left of the design area.
    static Mat4 bottomLeftView(Size size);

    static void push(MatrixMode mode);
    // Popping the last entry of a stack keeps it.
    static void pop(MatrixMode mode);
    static void load(MatrixMode mode, const Mat4& matrix);
    // top := top x matrix.
    static void multiply(MatrixMode mode, const Mat4& matrix);
    static const Mat4& top(MatrixMode mode);
    // projection x model-view.
    static Mat4 currentMVP();
    static size_t depth(MatrixMode mode);
    // Both stacks back to one identity matrix.
    static void reset();
};

}  // namespace eng
