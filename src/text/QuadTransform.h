#pragma once
// Text nodes build their quads in node space and queue them in clip space.
#include "eng/DrawTypes.h"
#include "eng/Geometry.h"

// in with its corner positions multiplied by m.
void TransformQuad(const eng::Mat4& m, const eng::V3F_C4B_T2F_Quad& in, eng::V3F_C4B_T2F_Quad* out);
