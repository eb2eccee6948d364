/*
 * Turns effect files into template systems kept by name, and makes emitters, affectors and
 * renderers through factories kept by type. A file's path is normalized and checked, its bytes are
 * read from a pack or the application package, inflated if compressed, and parsed into a system
 * that is stored under the file's base name. The template map holds one reference to each system,
 * which is released when the template is destroyed, expires in update, or goes with the manager.
 * The constructor registers the built-in factories, so types can be created as soon as the manager
 * exists.
 */
#include "particle/ParticleDataManager.h"

#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include <tinyxml.h>

#include "diag/Log.h"
#include "eng/Clock.h"
#include "eng/Services.h"
#include "particle/MyParticleSystem.h"
#include "particle/affectors/ColourAffector.h"
#include "particle/affectors/DeflectorAffector.h"
#include "particle/affectors/ElasticityAffector.h"
#include "particle/affectors/LinearForceAffector.h"
#include "particle/affectors/PathFollowerAffector.h"
#include "particle/affectors/RandomiserAffector.h"
#include "particle/affectors/RotationAffector.h"
#include "particle/affectors/ScaleAffector.h"
#include "particle/affectors/SuctionAffector.h"
#include "particle/affectors/TexAnimAffector.h"
#include "particle/affectors/VortexAffector.h"
#include "particle/emitters/BoxEmitter.h"
#include "particle/emitters/CircleEmitter.h"
#include "particle/emitters/LineEmitter.h"
#include "particle/emitters/PointEmitter.h"
#include "particle/emitters/PositionEmitter.h"
#include "particle/emitters/SphereEmitter.h"
#include "particle/renderers/BillboardRenderer.h"
#include "particle/renderers/EmittedPSRenderer.h"
#include "particle/renderers/EntityRenderer.h"
#include "particle/renderers/RibbonRenderer.h"
#include "resource/PathTool.h"
#include "resource/pack/BaseFilePack.h"
#include "resource/service/ResLoadSteps.h"
#include "resource/service/ResService.h"

namespace {

// Holds the reference that came with new, until PurgeParticleDataMgr drops it.
CCParticleDataManager* g_shared = nullptr;
constexpr int64_t kTemplateIdleMs = 10000;

// For example, data\fx becomes data/fx/, while an empty path stays empty.
std::string RootPath(const char* path) {
    std::string root = path ? path : "";
    for (char& c : root) {
        if (c == '\\') c = '/';
    }
    if (!root.empty() && root.back() != '/') root += '/';
    return root;
}

// Compares whole segments, so a name that merely contains two dots, such as a..b, passes.
bool HasParentSegment(const std::string& path) {
    for (const std::string& part : PathTool::BreakPaths(path)) {
        if (part == "..") return true;
    }
    return false;
}

// The bytes of a virtual path: from the pack that owns it, else from the application package.
bool ReadEffectFile(const std::string& path, std::vector<unsigned char>& out) {
    if (ResService* service = ResService::Existing()) {
        const RealPathInfo info = ResService::GetRealPathInfo(path);
        // An empty info.path means there is nothing to look for in a pack, so the search is
        // skipped.
        if (BaseFilePack* pack = info.path[0] ? service->FindExpectFilePack(info) : nullptr) {
            ResLoadInfo read = pack->ReadFile(info);
            const bool ok = read.result == RES_LOAD_SUCCESS;
            if (ok) out.assign(read.data, read.data + read.len);
            // The bytes were copied above, so the pack's buffer is released here on success and
            // failure alike. A failed pack read then falls through to the application package.
            ResLoadSteps::ReleaseData(read);
            if (ok) return true;
        }
    }
    std::vector<char> packaged;
    if (!eng::FileUtils::shared().getFileData(PathTool::TrimSlash(path), &packaged)) return false;
    out.assign(packaged.begin(), packaged.end());
    return true;
}

}  // namespace

CCParticleDataManager* CCParticleDataManager::SharedParticleDataMgr() {
    if (!g_shared) g_shared = new CCParticleDataManager();
    return g_shared;
}

// Lets a caller ask for the manager without creating it as a side effect.
CCParticleDataManager* CCParticleDataManager::Existing() { return g_shared; }

void CCParticleDataManager::PurgeParticleDataMgr() {
    CCParticleDataManager* manager = g_shared;
    // Cleared before the release, so the shared pointer cannot be left dangling. If another holder
    // keeps the old manager alive, the next SharedParticleDataMgr makes a second one beside it.
    g_shared = nullptr;
    if (manager) manager->release();
}

CCParticleDataManager::CCParticleDataManager() { RegisterBuiltIns(); }

CCParticleDataManager::~CCParticleDataManager() {
    // Templates reach the factories while they go, so the manager stays shared meanwhile.
    CCParticleDataManager* previous = g_shared;
    // Without this, a template that asked for the shared manager during its teardown would make a
    // new one after a purge.
    g_shared = this;
    DestoryAllTemplateSystem();
    // A newer manager created in the meantime becomes the shared one again; if this one was still
    // shared, the pointer ends up null.
    g_shared = previous == this ? nullptr : previous;
}

int64_t CCParticleDataManager::NowMs() { return int64_t(eng::Clock::get().nowMicros() / 1000); }

std::string CCParticleDataManager::TemplateNameOf(const char* path) {
    std::string name = path ? path : "";
    for (char& c : name) {
        if (c == '\\') c = '/';
    }
    const size_t slash = name.rfind('/');
    if (slash != std::string::npos) name.erase(0, slash + 1);
    // Only the last extension goes: fx/fire.big.xml gives fire.big, and a name such as .xml gives
    // an empty string, which the template functions refuse.
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos) name.erase(dot);
    return name;
}

void CCParticleDataManager::SetTextureRootPath(const char* path) { textureRoot_ = RootPath(path); }
void CCParticleDataManager::SetMeshRootPath(const char* path) { meshRoot_ = RootPath(path); }
void CCParticleDataManager::SetScriptRootPath(const char* path) { scriptRoot_ = RootPath(path); }

std::string CCParticleDataManager::EffectPath(const char* path) {
    if (!path || !*path) return "";
    // Normalizing comes first, so the segment check sees the same path that is later read.
    const std::string normal = PathTool::NormalizePath(path);
    if (HasParentSegment(normal)) {
        CCLog(1, "effect file [%s] refused: it climbs out of its root", path);
        return "";
    }
    return normal;
}

CCMyParticleSystem* CCParticleDataManager::ParseScript(const char* path) {
    const std::string normal = EffectPath(path);
    if (normal.empty()) return nullptr;
    std::vector<unsigned char> bytes;
    if (!ReadEffectFile(normal, bytes)) return nullptr;
    // Compressed and plain files are told apart by their content, not by their extension.
    if (ResLoadSteps::LooksCompressed(bytes.data(), bytes.size())) {
        std::unique_ptr<unsigned char[]> plain;
        size_t plainLength = 0;
        // InflateBounded returns null on success, otherwise the reason, which goes to the log.
        if (const char* why = ResLoadSteps::InflateBounded(bytes.data(), uint32_t(bytes.size()), plain, plainLength)) {
            CCLog(3, "CCParticleDataManager::ParseScript [%s]: %s", path, why);
            return nullptr;
        }
        bytes.assign(plain.get(), plain.get() + plainLength);
    }
    // The directory is not part of the name, so a/fire.xml and b/fire.xml both want the template
    // fire, and the second one returns null while the first exists.
    return ParseScriptWithData(reinterpret_cast<const char*>(bytes.data()), bytes.size(),
                               TemplateNameOf(normal.c_str()).c_str());
}

CCMyParticleSystem* CCParticleDataManager::ParseScriptWithData(const char* bytes, size_t length, const char* name) {
    // A taken name gives null rather than the existing template; callers that want the cached one
    // use GetTemplate.
    if (!bytes || !name || !*name || GetTemplate(name)) return nullptr;
    CCMyParticleSystem* system = CCMyParticleSystem::New(name);
    system->SetTemplate(true);
    // The system enters the map only after a successful parse, so a failure needs just this
    // release and leaves the name free for another try.
    if (!reader_.ParseBytes(bytes, length, system)) {
        system->release();
        return nullptr;
    }
    system->SetLoadFinished(true);
    // The reference obtained from New passes to the map; the returned pointer is borrowed, and a
    // caller that keeps it beyond the template's life needs its own reference.
    templates_[name] = system;
    return system;
}

CCMyParticleSystem* CCParticleDataManager::ParseScript(const TiXmlDocument& document, const char* name) {
    if (!document.RootElement() || !name || !*name || GetTemplate(name)) return nullptr;
    // Unlike the byte version, this one registers the template before parsing, so GetTemplate
    // already finds it while ParseRoot runs.
    CCMyParticleSystem* system = CreateTemplate(name);
    reader_.ParseRoot(document.RootElement(), system);
    system->SetLoadFinished(true);
    return system;
}

std::string CCParticleDataManager::SaveScriptText(CCMyParticleSystem* system) {
    return system ? reader_.Write(system) : std::string();
}

bool CCParticleDataManager::SaveScript(CCMyParticleSystem* system, const char* path) {
    if (!system || !path) return false;
    const std::string text = reader_.Write(system);
    return PathTool::SaveDataToFile(path, text.data(), text.size());
}

CCMyParticleSystem* CCParticleDataManager::CreateTemplate(const char* name) {
    if (!name || !*name || GetTemplate(name)) return nullptr;
    CCMyParticleSystem* system = CCMyParticleSystem::New(name);
    system->SetTemplate(true);
    // The map takes over the reference from New, and the load-finished flag is left for the caller
    // to set once the system is filled.
    templates_[name] = system;
    return system;
}

CCMyParticleSystem* CCParticleDataManager::GetTemplate(const char* name) const {
    if (!name) return nullptr;
    // The map's std::less<> compares a string_view with its keys directly, so a lookup builds no
    // temporary string.
    auto it = templates_.find(std::string_view(name));
    return it == templates_.end() ? nullptr : it->second;
}

void CCParticleDataManager::DestoryTemplate(const char* name) {
    if (!name) return;
    auto it = templates_.find(name);
    if (it == templates_.end()) return;
    CCMyParticleSystem* system = it->second;
    // Erased before the release, so code that runs while the system goes no longer finds it by
    // name.
    templates_.erase(it);
    system->release();
}

void CCParticleDataManager::DestoryAllTemplateSystem() {
    // The map is emptied by the swap first, so a release that calls back into the manager cannot
    // disturb this loop.
    std::map<std::string, CCMyParticleSystem*, std::less<>> gone;
    gone.swap(templates_);
    for (auto& entry : gone) entry.second->release();
}

void CCParticleDataManager::update(float) {
    const int64_t now = NowMs();
    for (auto it = templates_.begin(); it != templates_.end(); ++it) {
        // Strictly more than the limit: a template idle for exactly 10000 ms stays, and at 10001
        // ms it goes.
        if (now - it->second->GetLastUseTime() > kTemplateIdleMs) {
            CCMyParticleSystem* system = it->second;
            templates_.erase(it);
            system->release();
            // The erase invalidated the iterator, so the loop must end here; further idle
            // templates wait for later updates, which spreads out the cost of teardown.
            return;
        }
    }
}

// A null or unregistered type gives null, so the result needs a check when the type comes from a
// file. The affector and renderer versions work the same way.
CCParticleEmitter* CCParticleDataManager::CreateEmitter(const char* type, CCParticleTechnique* technique) {
    CCParticleEmitterFactory* factory = GetEmitterFactory(type);
    return factory ? factory->CreateEmitter(technique) : nullptr;
}

CCParticleAffector* CCParticleDataManager::CreateAffector(const char* type, CCParticleTechnique* technique) {
    CCParticleAffectorFactory* factory = GetAffectorFactory(type);
    return factory ? factory->CreateAffector(technique) : nullptr;
}

CCParticleRenderer* CCParticleDataManager::CreateRenderer(const char* type, CCParticleTechnique* technique) {
    CCParticleRendererFactory* factory = GetRendererFactory(type);
    return factory ? factory->CreateRenderer(technique) : nullptr;
}

namespace {

template <class Map, class Factory>
void AddFactory(Map& map, Factory* factory) {
    if (!factory) return;
    // The key is the type the factory itself reports, so registering another factory for a
    // built-in type overrides the built-in one.
    map[factory->GetType()].reset(factory);  // a replaced factory is deleted
}

// Returns a borrowed pointer; the map still owns the factory, and replacing or destroying that
// type makes the pointer invalid.
template <class Map>
auto FindFactory(const Map& map, const char* type) -> decltype(map.begin()->second.get()) {
    if (!type) return nullptr;
    auto it = map.find(std::string_view(type));
    return it == map.end() ? nullptr : it->second.get();
}

}  // namespace

void CCParticleDataManager::AddEmitterFactory(CCParticleEmitterFactory* f) { AddFactory(emitterFactories_, f); }
void CCParticleDataManager::AddAffectorFactory(CCParticleAffectorFactory* f) { AddFactory(affectorFactories_, f); }
void CCParticleDataManager::AddRendererFactory(CCParticleRendererFactory* f) { AddFactory(rendererFactories_, f); }

CCParticleEmitterFactory* CCParticleDataManager::GetEmitterFactory(const char* type) const {
    return FindFactory(emitterFactories_, type);
}
CCParticleAffectorFactory* CCParticleDataManager::GetAffectorFactory(const char* type) const {
    return FindFactory(affectorFactories_, type);
}
CCParticleRendererFactory* CCParticleDataManager::GetRendererFactory(const char* type) const {
    return FindFactory(rendererFactories_, type);
}

void CCParticleDataManager::DestroyEmitterFactory(const char* type) {
    // Erasing the entry deletes the factory, and a type that is not registered is ignored. Objects
    // of that type can no longer be created until another factory is added.
    if (type) emitterFactories_.erase(type);
}
void CCParticleDataManager::DestroyAffectorFactory(const char* type) {
    if (type) affectorFactories_.erase(type);
}
void CCParticleDataManager::DestoryRendererFactory(const char* type) {
    if (type) rendererFactories_.erase(type);
}

// These strings are the type names passed to the create functions, and the match is exact and
// case-sensitive. Some differ from the class names, such as TextureAnimator and RibbonTrail, so
// renaming one would stop effects that use it from finding their factory.
void CCParticleDataManager::RegisterBuiltIns() {
    AddEmitterFactory(new CCParticleCircleEmitterFactory("Circle"));
    AddEmitterFactory(new CCParticleBoxEmitterFactory("Box"));
    AddEmitterFactory(new CCParticlePointEmitterFactory("Point"));
    AddEmitterFactory(new CCParticleLineEmitterFactory("Line"));
    AddEmitterFactory(new CCParticlePositionEmitterFactory("Position"));
    AddEmitterFactory(new CCParticleSphereEmitterFactory("Sphere"));
    AddAffectorFactory(new CCParticleColourAffectorFactory("Colour"));
    AddAffectorFactory(new CCParticleDeflectorAffectorFactory("Deflector"));
    AddAffectorFactory(new CCParticleElasticityAffectorFactory("Elasticity"));
    AddAffectorFactory(new CCParticleLinearForceAffectorFactory("LinearForce"));
    AddAffectorFactory(new CCParticleRandomiserAffectorFactory("Randomiser"));
    AddAffectorFactory(new CCParticleRotationAffectorFactory("Rotation"));
    AddAffectorFactory(new CCParticleScaleAffectorFactory("Scale"));
    AddAffectorFactory(new CCParticleSuctionAffectorFactory("Suction"));
    AddAffectorFactory(new CCParticleTexAnimAffectorFactory("TextureAnimator"));
    AddAffectorFactory(new CCParticleVortexAffectorFactory("Vortex"));
    AddAffectorFactory(new CCPathFollowerAffectorFactory("PathFollower"));
    AddRendererFactory(new CCRibbonParticleRendererFactory("RibbonTrail"));
    AddRendererFactory(new CCBillboardParticleRendererFactory("Billboard"));
    AddRendererFactory(new CCEntityParticleRendererFactory("Entity"));
    AddRendererFactory(new CCEmittedPSParticleRendererFactory("EmittedPS"));
}
