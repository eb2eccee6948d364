#include "render/QuadRenderObject.h"

namespace {

// Two triangles over the corners tl, bl, tr, br.
const uint16_t kQuadIndices[6] = {0, 1, 2, 3, 2, 1};

}  // namespace

const uint16_t* QuadRenderObject::indexData() {
    return kQuadIndices;
}
