/*
 * Prints loaded meshes and skeletons as plain text, and can pose a skeleton first and print the
 * outcome. The two dump functions walk their object and write one line per item, sharing small
 * helpers for vertex values and bones. Posing builds an instance, applies the requested animation
 * states, advances them and then computes the bone matrices. With a mesh, those matrices drive its
 * vertices and the moved positions are printed; without one, the states, bones and matrices are
 * printed. Reals get six decimals, so the text suits comparison but doesn't keep every bit.
 */
#include "MeshReport.h"

#include <cstring>

#include "render/mesh/CCMesh.h"
#include "render/mesh/CCSkeleton.h"

namespace meshtool {
namespace {

// Expects p at the element's first byte. Type 2 prints three reals, type 6 two shorts, type 4 four
// bytes, and a type outside these groups prints nothing. Values are copied out with memcpy because
// an offset in the vertex need not be aligned for its type.
void PrintValues(const uint8_t* p, const VertexElement& e, FILE* out) {
    const int type = e.type;
    if (type >= 0 && type <= 3) {
        for (int i = 0; i <= type; ++i) {
            float v;
            std::memcpy(&v, p + 4 * i, 4);
            std::fprintf(out, " %.6f", v);
        }
    } else if (type >= 5 && type <= 8) {
        for (int i = 0; i < type - 4; ++i) {
            int16_t v;
            std::memcpy(&v, p + 2 * i, 2);
            std::fprintf(out, " %d", v);
        }
    } else if (type == 4 || (type >= 9 && type <= 11)) {
        for (int i = 0; i < 4; ++i) std::fprintf(out, " %d", p[i]);
    }
}

void PrintBone(const CCBone& b, FILE* out) {
    const Vec3& p = b.getPosition();
    const Quat& q = b.getOrientation();
    const Vec3& s = b.getScale();
    std::fprintf(out, "bone %d pos %.6f %.6f %.6f rot %.6f %.6f %.6f %.6f scale %.6f %.6f %.6f\n", b.getHandle(), p.x,
                 p.y, p.z, q.x, q.y, q.z, q.w, s.x, s.y, s.z);
}

}  // namespace

void DumpMesh(const CCMesh& mesh, FILE* out) {
    std::fprintf(out, "mesh %s\n", mesh.GetVersion().c_str());
    std::fprintf(out, "layout vertex_size=%d vertices=%d indices=%d diffuse=%d skeleton=%s\n", mesh.GetVertexSize(),
                 mesh.GetVertexCount(), mesh.GetIndexCount(), mesh.HasDiffuse() ? 1 : 0,
                 mesh.HasSkeleton() ? mesh.GetSkeletonPath().c_str() : "-");
    for (const VertexElement& e : mesh.Elements())
        std::fprintf(out, "element source=%d offset=%d type=%d semantic=%d index=%d\n", e.source, e.offset, e.type,
                     e.semantic, e.index);
    const uint8_t* vertex = mesh.VertexBuffer().data();
    // The pointer moves on by one vertex size per turn, and each element adds its own offset to
    // it.
    for (int v = 0; v < mesh.GetVertexCount(); ++v, vertex += mesh.GetVertexSize()) {
        std::fprintf(out, "v %d", v);
        for (const VertexElement& e : mesh.Elements()) PrintValues(vertex + e.offset, e, out);
        std::fprintf(out, "\n");
    }
    const std::vector<uint16_t>& indices = mesh.Indices();
    // Prints whole triangles only: 7 indices give two lines, and the last index is left out.
    // Testing i + 2 rather than size() - 2 avoids wrapping below zero on a short list.
    for (size_t i = 0; i + 2 < indices.size(); i += 3)
        std::fprintf(out, "t %d %d %d\n", indices[i], indices[i + 1], indices[i + 2]);
    const std::vector<BoneWeights>& weights = mesh.Weights();
    for (size_t v = 0; v < weights.size(); ++v) {
        // Vertices without weights get no line, which is why each line carries its vertex number.
        if (!weights[v].used) continue;
        std::fprintf(out, "w %zu", v);
        for (int i = 0; i < BoneWeights::kMaxPairs; ++i)
            if (weights[v].weight[i] >= BoneWeights::kMinWeight)
                std::fprintf(out, " %d:%.6f", weights[v].bone[i], weights[v].weight[i]);
        std::fprintf(out, "\n");
    }
}

void DumpSkeleton(const CCSkeleton& skeleton, FILE* out) {
    std::fprintf(out, "skeleton %s\n", skeleton.GetVersion().c_str());
    // Handles may have gaps, so a handle without a bone is skipped and the rest keep their own
    // numbers.
    for (int h = 0; h < skeleton.getNumBones(); ++h)
        if (const CCBone* b = skeleton.getBone(static_cast<uint16_t>(h))) PrintBone(*b, out);
    for (size_t a = 0; a < skeleton.getNumAnimations(); ++a) {
        const CCSkeletonAnimation* animation = skeleton.getAnimation(a);
        std::fprintf(out, "animation %s length %.6f keys", animation->getName().c_str(), animation->getLength());
        for (float t : animation->getKeyTimes()) std::fprintf(out, " %.6f", t);
        std::fprintf(out, "\n");
        for (const auto& [bone, track] : animation->getNodeTracks()) {
            std::fprintf(out, "track %d\n", bone);
            for (const CCTransformKeyFrame& k : track->getKeyFrames())
                std::fprintf(out,
                             "key %.6f rot %.6f %.6f %.6f %.6f trans %.6f %.6f %.6f scale %.6f %.6f %.6f\n", k.time,
                             k.rotation.x, k.rotation.y, k.rotation.z, k.rotation.w, k.translation.x,
                             k.translation.y, k.translation.z, k.scale.x, k.scale.y, k.scale.z);
        }
    }
}

// Returns false with a reason in why if a requested animation doesn't exist, before anything is
// printed. The mesh may be null, which selects the skeleton output.
bool Pose(CCSkeleton* skeleton, const CCMesh* mesh, const std::vector<StateRequest>& requests, float add,
          FILE* out, std::string* why) {
    auto* instance = new SkeletonInstance(skeleton, mesh);
    CCAnimationStateSet set;
    skeleton->_initAnimationState(&set);
    std::vector<CCAnimationState*> states;
    for (const StateRequest& r : requests) {
        CCAnimationState* state = set.getAnimationState(r.name);
        if (!state) {
            *why = "no animation \"" + r.name + "\"";
            // The instance is held by a plain pointer, so each return has to release it first.
            instance->release(true);
            return false;
        }
        state->setLoop(r.loop);
        state->setWeight(r.weight);
        state->setEnabled(true);
        state->setTimePosition(r.position);
        states.push_back(state);
    }
    // Runs once all requests are set up, so an unknown name is reported before any state advances.
    // A request at position 0.5 with add 0.25 gets setTimePosition(0.5) and then addTime(0.25).
    for (CCAnimationState* state : states)
        if (add != 0) state->addTime(add);
    // Comes after the states have their final times and before the matrices are asked for, so that
    // the pose reflects the requests.
    instance->setAnimationState(set);
    // Each handle has 16 floats, starting at handle * 16: bone 2 uses entries 32 to 47.
    std::vector<float> matrices(static_cast<size_t>(instance->getNumBones()) * 16);
    instance->_getBoneMatrices(matrices.data());
    if (mesh) {
        std::vector<uint8_t>& vertices = instance->Vertices();
        mesh->AnimateVertices(matrices.data(), instance->getNumBones(), vertices.data(), vertices.size());
        // Reads three floats from the start of each vertex, which takes 12 bytes. For a smaller
        // vertex size the loop prints nothing instead of reading into the next vertex.
        for (int v = 0; mesh->GetVertexSize() >= 12 && v < mesh->GetVertexCount(); ++v) {
            float p[3];
            std::memcpy(p, vertices.data() + static_cast<size_t>(v) * mesh->GetVertexSize(), sizeof p);
            std::fprintf(out, "v %d %.6f %.6f %.6f\n", v, p[0], p[1], p[2]);
        }
    } else {
        for (CCAnimationState* state : states)
            std::fprintf(out, "state %s position=%.6f ended=%d\n", state->getAnimationName().c_str(),
                         state->getTimePosition(), state->hasEnded() ? 1 : 0);
        for (int h = 0; h < instance->getNumBones(); ++h)
            if (const CCBone* b = instance->getBone(static_cast<uint16_t>(h))) PrintBone(*b, out);
        for (int h = 0; h < instance->getNumBones(); ++h) {
            // The matrix array has room for every handle, but those without a bone are not
            // printed.
            if (!instance->getBone(static_cast<uint16_t>(h))) continue;
            std::fprintf(out, "matrix %d", h);
            for (int i = 0; i < 16; ++i) std::fprintf(out, " %.6f", matrices[h * 16 + i]);
            std::fprintf(out, "\n");
        }
    }
    instance->release(true);
    return true;
}

}  // namespace meshtool
