// Mesh files from the resource server: the reader over every chunk, then the
// merged buffers it accepted are walked the way skinning and drawing do.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "render/mesh/CCMesh.h"
#include "render/mesh/MeshSerializer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto* mesh = new CCMesh("res/model/fuzz.mesh", nullptr);
    MeshSerializer reader;
    if (reader.importMesh(data, size, mesh)) {
        if (mesh->VertexBuffer().size() != static_cast<size_t>(mesh->GetVertexCount()) * mesh->GetVertexSize())
            __builtin_trap();
        if (mesh->GetIndexCount() % 6) __builtin_trap();
        for (uint16_t index : mesh->Indices())
            if (index >= mesh->GetVertexCount()) __builtin_trap();
        std::vector<float> matrices(16 * 8, 0.f);
        for (int b = 0; b < 8; ++b) matrices[b * 16] = matrices[b * 16 + 5] = matrices[b * 16 + 10] = matrices[b * 16 + 15] = 1;
        std::vector<uint8_t> out = mesh->VertexBuffer();
        mesh->AnimateVertices(matrices.data(), 8, out.data(), out.size());
    }
    mesh->release(true);
    return 0;
}
