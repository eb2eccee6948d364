/*
 * Creates each manager on first use and keys its objects by normalised path. The constructors
 * enter the manager in its global slot through Share, and the destructors empty that slot.
 */
#include "render/mesh/CCMeshManager.h"

#include "diag/Log.h"
#include "render/mesh/CCMesh.h"
#include "render/mesh/CCSkeleton.h"
#include "resource/PathTool.h"

namespace {

CCMeshManager* g_meshes = nullptr;
CCSkeleton3DManager* g_skeletons = nullptr;

// A second instance stays unshared, with an assertion line.
template <class M>
bool Share(M*& slot, M* manager, const char* name) {
    if (slot) {
        CCLog(1, "assertion failed: %s:Attempted to allocate a second instance of a singleton.", name);
        return false;
    }
    slot = manager;
    return true;
}

}  // namespace

CCMeshManager* CCMeshManager::sharedCCMeshManger() {
    // The result is not lost: the constructor stores the new manager in g_meshes.
    if (!g_meshes) new CCMeshManager();
    return g_meshes;
}

CCMeshManager* CCMeshManager::Existing() {
    return g_meshes;
}

CCMeshManager::CCMeshManager() {
    Share(g_meshes, this, "CCMeshManager");
}

CCMeshManager::~CCMeshManager() {
    DestroyAll();
    // An unshared second instance must not empty the slot of the shared one.
    if (g_meshes == this) g_meshes = nullptr;
}

ResObj* CCMeshManager::Create(const std::string& path) {
    const std::string name = PathTool::NormalizePath(path);
    // Looked up by the normalised name, so different spellings of one path share a mesh. That name
    // is also the base of the skeleton path.
    if (ResObj* existing = GetByName(name)) return existing;
    return Adopt(new CCMesh(name, this));
}

CCSkeleton3DManager* CCSkeleton3DManager::sharedCCSkeletonManger() {
    if (!g_skeletons) new CCSkeleton3DManager();
    return g_skeletons;
}

CCSkeleton3DManager* CCSkeleton3DManager::Existing() {
    return g_skeletons;
}

CCSkeleton3DManager::CCSkeleton3DManager() {
    Share(g_skeletons, this, "CCSkeleton3DManager");
}

CCSkeleton3DManager::~CCSkeleton3DManager() {
    DestroyAll();
    if (g_skeletons == this) g_skeletons = nullptr;
}

ResObj* CCSkeleton3DManager::Create(const std::string& path) {
    const std::string name = PathTool::NormalizePath(path);
    if (ResObj* existing = GetByName(name)) return existing;
    return Adopt(new CCSkeleton(name, this));
}
