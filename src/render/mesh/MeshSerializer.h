#pragma once
// Reads mesh chunk files into a CCMesh. A file the reader cannot follow
// (short data, a chunk length it cannot honour, counts or indices outside
// their submesh, buffers that do not fit the declaration) leaves the mesh
// empty, with one level-1 line naming the cause.
#include <cstddef>
#include <cstdint>
#include <string>

class CCMesh;

class MeshSerializer {
public:
    static constexpr const char* kVersion = "[MeshSerializer_v1.41]";
    static constexpr int kMaxVertices = 65536;

    // False when the import ended early or the header is not a mesh's; the
    // mesh is then empty.
    bool importMesh(const uint8_t* data, size_t size, CCMesh* mesh);
    // Why the last import ended early (empty when it did not).
    const std::string& GetError() const { return error_; }

private:
    std::string error_;
};

// Chunk ids of mesh files.
enum MeshChunkId : uint16_t {
    M_MESH = 0x3000,
    M_SUBMESH = 0x4000,
    M_SUBMESH_OPERATION = 0x4010,
    M_SUBMESH_BONE_ASSIGNMENT = 0x4100,
    M_GEOMETRY = 0x5000,
    M_GEOMETRY_VERTEX_DECLARATION = 0x5100,
    M_GEOMETRY_VERTEX_ELEMENT = 0x5110,
    M_GEOMETRY_VERTEX_BUFFER = 0x5200,
    M_GEOMETRY_VERTEX_BUFFER_DATA = 0x5210,
    M_MESH_SKELETON_LINK = 0x6000,
    M_MESH_BOUNDS = 0x9000,
    M_SUBMESH_NAME_TABLE = 0xA000,
    M_EDGE_LISTS = 0x7000,
};
