/*
 * Multiplies each corner of a quad by a column-major matrix, taking w as 1 and computing no
 * resulting w; the other vertex fields are copied.
 */
#include "text/QuadTransform.h"

namespace {

void TransformVertex(const eng::Mat4& m, const eng::V3F_C4B_T2F& in, eng::V3F_C4B_T2F* out) {
    const float* e = m.m;
    // Read before out is written, so both may be the same vertex.
    const float x = in.x, y = in.y, z = in.z;
    *out = in;
    out->x = e[0] * x + e[4] * y + e[8] * z + e[12];
    out->y = e[1] * x + e[5] * y + e[9] * z + e[13];
    out->z = e[2] * x + e[6] * y + e[10] * z + e[14];
}

}  // namespace

void TransformQuad(const eng::Mat4& m, const eng::V3F_C4B_T2F_Quad& in, eng::V3F_C4B_T2F_Quad* out) {
    TransformVertex(m, in.tl, &out->tl);
    TransformVertex(m, in.bl, &out->bl);
    TransformVertex(m, in.tr, &out->tr);
    TransformVertex(m, in.br, &out->br);
}
