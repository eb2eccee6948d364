#pragma once
// What the client's reader and animation code make of mesh and skeleton
// files, printed line by line.
#include <cstdio>
#include <string>
#include <vector>

class CCMesh;
class CCSkeleton;

namespace meshtool {

struct StateRequest {
    std::string name;
    float position = 0;
    float weight = 1;
    bool loop = true;
};

void DumpMesh(const CCMesh& mesh, FILE* out);
void DumpSkeleton(const CCSkeleton& skeleton, FILE* out);
// Poses an instance of skeleton with states, advanced by add seconds; when
// mesh is given prints its skinned positions, otherwise the bones and their
// matrices. False with why for an unknown animation.
bool Pose(CCSkeleton* skeleton, const CCMesh* mesh, const std::vector<StateRequest>& states, float add,
          FILE* out, std::string* why);

}  // namespace meshtool
