// Skeleton files from the resource server: the reader over every chunk, then
// every animation posed at a few times, as an entity does each frame.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "render/mesh/CCSkeleton.h"
#include "render/mesh/CCSkeletonSerializer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto* skeleton = new CCSkeleton("res/model/fuzz.skeleton", nullptr);
    CCSkeletonSerializer reader;
    if (reader.importSkeleton(data, size, skeleton) && skeleton->getNumBones() <= 4096) {
        auto* instance = new SkeletonInstance(skeleton, nullptr);
        CCAnimationStateSet set;
        skeleton->_initAnimationState(&set);
        for (const auto& [name, state] : set.getAnimationStates()) state->setEnabled(true);
        std::vector<float> matrices(static_cast<size_t>(instance->getNumBones()) * 16);
        for (float t : {0.f, 0.37f, 1.5f, -2.f, 1e9f}) {
            for (const auto& [name, state] : set.getAnimationStates()) state->setTimePosition(t);
            instance->setAnimationState(set);
            instance->_getBoneMatrices(matrices.data());
        }
        instance->release(true);
    }
    skeleton->release(true);
    return 0;
}
