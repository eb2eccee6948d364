#pragma once
// The caches of meshes and of skeletons: one shared object per normalised
// path, parsed when presented and released some time after its last user.
// Their update runs every frame at the system priority (frame-driver services).
#include <string>

#include "resource/obj/ResObjManager.h"

class CCMeshManager : public ResObjManager {
public:
    static CCMeshManager* sharedCCMeshManger();
    // The shared manager, or null when none was made yet.
    static CCMeshManager* Existing();
    CCMeshManager();
    ~CCMeshManager() override;

    // The cached mesh of path (normalised), or a new one.
    ResObj* Create(const std::string& path) override;
};

class CCSkeleton3DManager : public ResObjManager {
public:
    static CCSkeleton3DManager* sharedCCSkeletonManger();
    static CCSkeleton3DManager* Existing();
    CCSkeleton3DManager();
    ~CCSkeleton3DManager() override;

    ResObj* Create(const std::string& path) override;
};
