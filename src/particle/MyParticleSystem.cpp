/*
 * Builds particle systems as copies of cached templates and advances them frame by frame. Create
 * copies a cached template at once, or requests the file and lets OnXmlFileFinish fill the waiting
 * system through CopyFrom; ParticleWithFile parses on the spot when nothing is cached. Until
 * CopyFrom has run, loaded_ is false and update does nothing, and a template is never advanced.
 * Each update refreshes the world matrix and cull boxes, moves the clock, ends a one-shot run when
 * its loop time is reached, and then passes the scaled step to the techniques. The system holds a
 * reference to each technique and gives it up in DestroyAllTechniques.
 */
#include "particle/MyParticleSystem.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/scene/CCGameScene.h"
#include "diag/Log.h"
#include "eng/FrameDriver.h"
#include "particle/ParticleDataManager.h"
#include "particle/ParticleHelper.h"
#include "particle/ParticleRenderer.h"
#include "particle/ParticleScriptCalls.h"
#include "particle/ParticleSystemLoader.h"
#include "particle/ParticleTechnique.h"
#include "resource/service/ResService.h"

namespace {

// Lower limit for the speed and time scales.
constexpr float kMinScale = 0.0001f;
constexpr unsigned short kEffectLoadPriority = 11;

// Per-frame updates run at priority 1, on the frame driver's scheduler; without
// a frame driver (tools, tests) nothing drives the system but its caller.
void ScheduleOnDriver(eng::Node* node) {
    if (eng::FrameDriver::existing()) node->scheduleUpdate(1);
}

}  // namespace

CCMyParticleSystem* CCMyParticleSystem::New(const char* name) { return new CCMyParticleSystem(name); }

CCMyParticleSystem::~CCMyParticleSystem() {
    // A load still on its way must never write into this system.
    if (requestId_ != 0) {
        if (ResService* service = ResService::Existing()) service->AbortAsyncLoad(requestId_);
    }
    ReleaseParticleHandler(playEndHandler_);
    DestroyAllTechniques();
}

// A cache hit returns a filled system; a miss returns an empty one that is already in the scene's
// render group and starts playing once its file has been copied in.
CCMyParticleSystem* CCMyParticleSystem::Create(const char* name, CCGameScene* scene) {
    if (!name || !*name) return nullptr;
    CCParticleDataManager* manager = CCParticleDataManager::SharedParticleDataMgr();
    if (CCMyParticleSystem* cached = manager->GetTemplate(name)) {
        // Marks the template as recently used.
        cached->SetLastUseTime(CCParticleDataManager::NowMs());
        return CopyData(cached, scene);
    }
    CCMyParticleSystem* system = New(name);
    system->loading_ = true;
    // Set on this path alone. AddToCustomCCNode then leaves scheduling to CopyFrom, which does it
    // when the file arrives.
    system->createdByName_ = true;
    system->scene_ = scene;
    const std::string path = manager->GetScriptRootPath() + name + ".xml";
    if (scene) scene->addToRenderGroup(system, kSystemRenderGroup, 0, 0);
    // The id is kept so that the destructor can abort the load.
    system->requestId_ = ResService::sharedResService()->RequestAsyncLoad(
        path.c_str(), new ParticleSystemLoader(system), kEffectLoadPriority, RES_REQUEST_LOCAL, RES_HTTP_RETRY_NONE, "");
    // Hands the reference from New to the autorelease pool; a caller that keeps the system must
    // retain it or add it to a parent.
    system->autorelease();
    return system;
}

// Parses only when no template of that name is cached. The template itself is neither returned nor
// placed in the scene, just copied.
CCMyParticleSystem* CCMyParticleSystem::ParticleWithFile(const char* path, CCGameScene* scene) {
    const std::string normal = CCParticleDataManager::EffectPath(path);
    if (normal.empty()) return nullptr;
    CCParticleDataManager* manager = CCParticleDataManager::SharedParticleDataMgr();
    CCMyParticleSystem* source = manager->GetTemplate(CCParticleDataManager::TemplateNameOf(normal.c_str()).c_str());
    if (!source) source = manager->ParseScript(normal.c_str());
    return source ? CopyData(source, scene) : nullptr;
}

CCMyParticleSystem* CCMyParticleSystem::CopyData(CCMyParticleSystem* source, CCGameScene* scene) {
    if (!source) return nullptr;
    CCMyParticleSystem* system = New(source->templateName_.c_str());
    // Set before CopyFrom, whose PlaceTechniques call needs the scene to place the techniques.
    system->scene_ = scene;
    system->CopyFrom(*source);
    system->loaded_ = true;
    if (scene) scene->addToRenderGroup(system, kSystemRenderGroup, 0, 0);
    system->autorelease();
    return system;
}

// The source must be another system, since this one's techniques are destroyed before the source's
// are read. Playing state, cycling flag and handlers stay as they are here.
void CCMyParticleSystem::CopyFrom(const CCMyParticleSystem& source) {
    DestroyAllTechniques();
    for (const CCParticleTechnique* technique : source.techniques_) technique->CopyAttributesTo(CreateTechnique());
    PlaceTechniques();
    templateName_ = source.templateName_;
    elapsed_ = 0;
    loopTime_ = source.loopTime_;
    cycleTotal_ = source.cycleTotal_;
    // A one-shot system runs for the full cycle length, whatever loop time the source had.
    // cycling_ is this system's own, because the file's flag is not copied.
    if (!cycling_) loopTime_ = cycleTotal_;
    loaded_ = true;
    std::copy(std::begin(source.bound_), std::end(source.bound_), bound_);
    scaleSpeed_ = source.scaleSpeed_;
    scaleTime_ = source.scaleTime_;
    // A template is left unscheduled, as it is there to be copied, not played.
    if (!template_) ScheduleOnDriver(this);
}

void CCMyParticleSystem::OnXmlFileFinish(const char* bytes, size_t length) {
    loading_ = false;
    CCParticleDataManager* manager = CCParticleDataManager::SharedParticleDataMgr();
    CCMyParticleSystem* source = manager->GetTemplate(templateName_.c_str());
    // Another system of the same name may have brought the template in while this load was under
    // way; the bytes are then not parsed again.
    if (!source) source = manager->ParseScriptWithData(bytes, length, templateName_.c_str());
    // loaded_ stays false after a failed parse, so the system remains an empty node that update
    // skips.
    if (!source) return;
    CopyFrom(*source);
    // Keeps a choice made through SetCycleCustom while the file was loading.
    ReSetCycle();
    source->SetLastUseTime(CCParticleDataManager::NowMs());
}

// The system stays in its parent, empty and never advanced, because loaded_ is still false.
void CCMyParticleSystem::OnXmlFileFailed() {
    loading_ = false;
    CCLog(1, "ParticleSystemLoader Can not find file %s", templateName_.c_str());
}

bool CCMyParticleSystem::SetAttribute(const char* name, const char* text) {
    using H = CCParticleHelper;
    if (!std::strcmp(name, "cycle_total_time")) {
        // Goes through the setter, so NaN becomes 0 and the loop time of a one-shot system
        // follows.
        SetCycleTotalTime(H::ParseReal(text));
    } else if (!std::strcmp(name, "is_cycle")) {
        // fileCycle_ keeps the file's word even if cycling_ is changed later.
        fileCycle_ = cycling_ = H::ParseBool(text);
    } else if (!std::strcmp(name, "template_name")) {
        templateName_ = text ? text : "";
    } else if (!std::strcmp(name, "ps_scale")) {
        scale_ = H::ParseVec3(text, scale_);
    } else if (!std::strcmp(name, "scale_speed")) {
        SetScaleSpeed(H::ParseReal(text));
    } else if (!std::strcmp(name, "scale_time")) {
        SetScaleTime(H::ParseReal(text));
    } else if (!std::strcmp(name, "bound")) {
        H::ParseReals(text, bound_, 4);
    } else {
        return false;
    }
    return true;
}

// For "is_cycle" a template answers with the file's flag and a copy with its current state, which
// SetCycleCustom may have changed.
bool CCMyParticleSystem::GetAttributeText(const char* name, std::string& out) const {
    using H = CCParticleHelper;
    if (!std::strcmp(name, "cycle_total_time")) out = H::FormatReal(cycleTotal_);
    else if (!std::strcmp(name, "is_cycle")) out = H::FormatBool(template_ ? fileCycle_ : cycling_);
    else if (!std::strcmp(name, "template_name")) out = templateName_;
    else if (!std::strcmp(name, "ps_scale")) out = H::FormatVec3(scale_);
    else if (!std::strcmp(name, "scale_speed")) out = H::FormatReal(scaleSpeed_);
    else if (!std::strcmp(name, "scale_time")) out = H::FormatReal(scaleTime_);
    else if (!std::strcmp(name, "bound")) {
        out = H::FormatReal(bound_[0]) + " " + H::FormatReal(bound_[1]) + " " + H::FormatReal(bound_[2]) + " " +
              H::FormatReal(bound_[3]);
    } else {
        return false;
    }
    return true;
}

std::vector<std::string> CCMyParticleSystem::SavedSettingNames() const {
    return {"template_name", "cycle_total_time", "ps_scale", "scale_speed", "scale_time", "bound"};
}

// The reference from New belongs to techniques_ and is released in DestroyAllTechniques.
CCParticleTechnique* CCMyParticleSystem::CreateTechnique() {
    CCParticleTechnique* technique = CCParticleTechnique::New(this);
    techniques_.push_back(technique);
    return technique;
}

// Null outside the range, so the -1 GetIndexTechnique returns for an unknown name can be passed
// straight in.
CCParticleTechnique* CCMyParticleSystem::GetTechnique(int index) const {
    return index >= 0 && index < int(techniques_.size()) ? techniques_[size_t(index)] : nullptr;
}

// The first match wins when names repeat; a null name gives -1.
int CCMyParticleSystem::GetIndexTechnique(const char* name) const {
    for (size_t i = 0; i < techniques_.size(); ++i) {
        if (name && techniques_[i]->GetName() == name) return int(i);
    }
    return -1;
}

void CCMyParticleSystem::DestroyAllTechniques() {
    std::vector<CCParticleTechnique*> gone;
    // Emptied first, so code that runs during the removals and releases finds no technique that is
    // about to go.
    gone.swap(techniques_);
    for (CCParticleTechnique* technique : gone) {
        // A technique placed in a render group must not outlive its system there.
        if (technique->getParent()) technique->removeFromParent();
        technique->release();
    }
}

int CCMyParticleSystem::GetTotalNum() const {
    int total = 0;
    for (const CCParticleTechnique* t : techniques_) total += t->GetPoolSize();
    return total;
}

int CCMyParticleSystem::GetTotalActiveNum() const {
    int total = 0;
    for (const CCParticleTechnique* t : techniques_) total += t->GetActiveCount();
    return total;
}

// Does not touch playing_: a system that has ended also needs SetEnabled(true) to run again.
void CCMyParticleSystem::ResetData() {
    for (CCParticleTechnique* t : techniques_) t->ResetData();
    elapsed_ = 0;
}

void CCMyParticleSystem::SetCycleCustom(bool cycle) {
    customCycleSet_ = true;
    customCycle_ = cycle;
    cycling_ = cycle;
    // Overwrites the loop time, so SetLoopTime or SetTimeOut must come after this call. With a
    // cycle of 3 seconds, SetLoopTime(2) then gives 6.
    if (!cycling_) loopTime_ = cycleTotal_;
}

void CCMyParticleSystem::ReSetCycle() {
    if (!customCycleSet_) return;
    cycling_ = customCycle_;
    if (!cycling_) loopTime_ = cycleTotal_;
}

// A one-shot system with a length of 0 ends on its next update.
void CCMyParticleSystem::SetCycleTotalTime(float seconds) {
    cycleTotal_ = std::isnan(seconds) ? 0 : seconds;
    if (!cycling_) loopTime_ = cycleTotal_;
}

// elapsed_ keeps growing while the system cycles, so whole cycles are dropped here: 7.5 seconds of
// a 3-second cycle is 2.5, phase 0.5.
float CCMyParticleSystem::CyclePhase() const {
    if (!(cycleTotal_ >= 0.00001f)) return 0;
    const float ratio = elapsed_ / cycleTotal_;
    return ratio - std::floor(ratio);
}

// Zero, negative values and NaN all fail the comparison and become kMinScale.
void CCMyParticleSystem::SetScaleSpeed(float s) { scaleSpeed_ = s >= kMinScale ? s : kMinScale; }

void CCMyParticleSystem::SetScaleTime(float s) { scaleTime_ = s >= kMinScale ? s : kMinScale; }

// Reaches the techniques present now; a system still waiting for its file has none to tell.
void CCMyParticleSystem::SetStopEmitted(bool stop) {
    for (CCParticleTechnique* t : techniques_) t->SetStopEmitted(stop);
}

void CCMyParticleSystem::SetLocalSpace(bool local) {
    for (CCParticleTechnique* t : techniques_) t->NotityLocalSpace(local);
}

void CCMyParticleSystem::SetPlayEndListener(int handler) {
    // Setting the same id again must not release the handler still in use.
    if (handler == playEndHandler_) return;
    ReleaseParticleHandler(playEndHandler_);
    playEndHandler_ = handler;
}

void CCMyParticleSystem::AddToCustomCCNode(eng::Node* node) {
    if (!node) {
        CCLog(1, "AddToCustomCCNode CCnode is null  %s", templateName_.c_str());
        return;
    }
    // The old parent may hold the last reference.
    retain();
    if (eng::Node* parent = getParent()) parent->removeChild(this, false);
    node->addChild(this, 0);
    // A system from Create's loading path is scheduled by CopyFrom instead.
    if (!createdByName_) ScheduleOnDriver(this);
    release();
}

void CCMyParticleSystem::ChangeTexExtension(const char* extension) {
    if (!extension) return;
    for (CCParticleTechnique* t : techniques_) {
        CCParticleRenderer* renderer = t->GetRender();
        if (!renderer) continue;
        const std::string& name = renderer->GetTextureName();
        const size_t dot = name.rfind('.');
        // Skips names without a dot and names that begin with their only dot, which have no stem
        // to keep.
        if (dot == std::string::npos || dot == 0) continue;
        // The dot is kept from the old name, so extension comes without one: "fire.png" with "pvr"
        // becomes "fire.pvr".
        renderer->SetMaterialTexture((name.substr(0, dot + 1) + extension).c_str());
    }
}

void CCMyParticleSystem::SetWorldTransform(const eng::Mat4& m) {
    world_ = m;
    worldGiven_ = true;
}

void CCMyParticleSystem::UpdateWorldTransform() {
    // A matrix given through SetWorldTransform stays in force, and the node's parents, position
    // and scale no longer count.
    if (worldGiven_) return;
    eng::Mat4 parentWorld;
    std::vector<const eng::Node*> chain;
    // A game scene is the world itself: its own transform (the camera's centring) is not part of it.
    for (const eng::Node* n = getParent(); n && !dynamic_cast<const CCGameScene*>(n); n = n->getParent())
        chain.push_back(n);
    // The chain runs from the nearest parent outwards, so it is multiplied in reverse: for a
    // parent A inside B the result is B * A.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) parentWorld = parentWorld * (*it)->nodeToParentTransform();
    // The node's own place, clockwise rotation and scale, then the system's
    // rotation about z and its 3-D scale.
    const eng::Vec2 at = getPosition();
    // zRotation_ is in radians and rotationZ takes degrees, hence the factor 180 / pi: 1.5708
    // becomes about 90.
    world_ = parentWorld * eng::Mat4::translation(at.x, at.y, 0) * eng::Mat4::rotationZ(-getRotation()) *
             eng::Mat4::scale(getScaleX(), getScaleY(), 1) *
             eng::Mat4::rotationZ(zRotation_ * 180.0f / 3.14159265358979f) * eng::Mat4::scale(scale_.x, scale_.y, scale_.z);
}

void CCMyParticleSystem::CallPlayEnd() {
    if (playEndHandler_) CallParticlePlayEndHandler(playEndHandler_);
    if (playEndCallback_) playEndCallback_(this);
}

void CCMyParticleSystem::update(float dt) {
    if (!playing_ || !loaded_ || template_) return;
    // The play-end handler may release the system; it lives until this update ends.
    retain();
    // Comes before RefreshCullBoxes, which sets the boxes around the world position.
    UpdateWorldTransform();
    RefreshCullBoxes();
    // The time scale acts on the system's clock and its techniques alike: a dt of 0.02 at scale 2
    // advances both by 0.04.
    const float step = dt * scaleTime_;
    elapsed_ += step;
    if (!cycling_ && elapsed_ >= loopTime_) {
        elapsed_ = 0;
        // The clock and the flag are reset before the handlers run, so a handler can restart the
        // system with SetEnabled(true) and it counts from 0.
        playing_ = false;
        CallPlayEnd();
    }
    // The techniques receive this step even in the update that ends the run. The size is read on
    // each pass, after the handlers may have changed the list.
    for (size_t i = 0; i < techniques_.size(); ++i) techniques_[i]->Update(step);
    // Must stay last, since it may destroy the system.
    release();
}
