#pragma once
// A particle system: a scene-graph node owning techniques, made from an
// effect file's cached template. It plays for cycles, or once for its loop
// time and then calls its play-end handler.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "diag/Pooled.h"
#include "eng/Node.h"
#include "particle/ParticleAttribute.h"
#include "particle/ParticleTypes.h"

class CCGameScene;
class CCParticleTechnique;

class CCMyParticleSystem : public eng::Node, public CCParticleAttribute, public Pooled<CCMyParticleSystem> {
public:
    // A new, empty system of that template name (reference count 1).
    static CCMyParticleSystem* New(const char* name);
    ~CCMyParticleSystem() override;
    const char* ScriptTypeName() const override { return "CCMyParticleSystem"; }

    // A playing copy of the cached template, or an empty system that loads
    // script root + name + ".xml" asynchronously and fills itself when the file
    // arrives. Autoreleased; null for an empty name.
    static CCMyParticleSystem* Create(const char* name, CCGameScene* scene);
    // A copy of the template of the file's base name, parsing the file first
    // when none is cached. Autoreleased; null when the file cannot be read.
    static CCMyParticleSystem* ParticleWithFile(const char* path, CCGameScene* scene);
    // A new playing copy of a template. Autoreleased.
    static CCMyParticleSystem* CopyData(CCMyParticleSystem* source, CCGameScene* scene);
    // Makes this system a copy of source (techniques, cycle length, scales).
    void CopyFrom(const CCMyParticleSystem& source);
    // The file of a Create has arrived: copies the template, parsing the bytes
    // into one first when none is cached.
    void OnXmlFileFinish(const char* bytes, size_t length);
    // The load of a Create ended without bytes.
    void OnXmlFileFailed();

    bool SetAttribute(const char* name, const char* text) override;
    bool GetAttributeText(const char* name, std::string& out) const override;
    std::vector<std::string> SavedSettingNames() const override;

    void update(float dt) override;

    CCParticleTechnique* CreateTechnique();
    int GetNumTechniques() const { return int(techniques_.size()); }
    CCParticleTechnique* GetTechnique(int index) const;
    int GetIndexTechnique(const char* name) const;
    void DestroyAllTechniques();
    int GetTotalNum() const;
    int GetTotalActiveNum() const;
    void ResetData();

    // Cycling: the file's flag applies to the template only; copies cycle
    // unless told otherwise here.
    void SetCycleCustom(bool cycle);
    void ReSetCycle();
    bool IsCycle() const { return cycling_; }
    void SetLoopTime(float t) { loopTime_ = cycleTotal_ * t; }
    void SetTimeOut(float seconds) { loopTime_ = seconds; }
    float GetTimeOut() const { return loopTime_; }
    void SetCycleTotalTime(float seconds);
    float GetCycleTotalTime() const { return cycleTotal_; }
    // The fractional part of elapsed / cycle length (0 for a cycle too short to divide by).
    float CyclePhase() const;
    void SetScaleSpeed(float s);
    float GetScaleSpeed() const { return scaleSpeed_; }
    void SetScaleTime(float s);
    float GetScaleTime() const { return scaleTime_; }
    void SetParticleSystemScale(float x, float y, float z) { scale_ = {x, y, z}; }
    CCVec3 GetParticleSystemScale() const { return scale_; }
    void SetStopEmitted(bool stop);
    void SetEnabled(bool playing) { playing_ = playing; }
    bool IsPlaying() const { return playing_; }
    float GetElapsed() const { return elapsed_; }
    void SetLocalSpace(bool local);

    // A script handler id (0 = none), released when replaced or when the system goes.
    void SetPlayEndListener(int handler);
    void ClearPlayEndListener() { SetPlayEndListener(0); }
    int GetPlayEndListener() const { return playEndHandler_; }
    // A native play-end callback, called after the script handler.
    void SetPlayEndCallback(std::function<void(CCMyParticleSystem*)> callback) { playEndCallback_ = std::move(callback); }

    // Moves the system under node (retained across the move); null logs.
    void AddToCustomCCNode(eng::Node* node);
    // Groups 88-122 switch the system's culling off; a new id places every technique again.
    void SetRenderGroupID(int id);
    int GetRenderGroupID() const { return renderGroup_; }
    static constexpr int kSystemRenderGroup = 11;  // where a scene's systems are added
    static constexpr int kHolderTag = 8877;        // the node holding techniques in groups 89-121
    // A technique's group: the system's for offsets -1 ... 1, else (system's + offset) mod 256.
    int TechniqueRenderGroup(const CCParticleTechnique* technique) const;
    // Adds every technique to its render group of the scene (nothing without a scene).
    void PlaceTechniques();
    // The culling box of the system node and of its techniques: "bound" around the world position.
    void RefreshCullBoxes();
    // Draws technique from its render group, when it is not drawn through the system node.
    void DrawTechniqueFromScene(CCParticleTechnique* technique);
    void SetForceDrawFromPs(bool force) { forceDraw_ = force; }

    // Drawing (SystemDrawing.cpp). Render groups whose techniques are drawn
    // through the system node rather than through the scene.
    static constexpr int kNodeDrawnGroupLow = 88, kNodeDrawnGroupHigh = 122;
    // Visited as a node: draws the techniques meant to be drawn through it,
    // by group offset from -2 to 2, file order within one offset.
    void draw(const eng::Mat4& transform) override;
    // Draws one technique: the view of what it is drawn in, depth test and
    // writes off, the renderer's Draw.
    void DrawTechnique(CCParticleTechnique* technique);
    bool IsForceDrawFromPs() const { return forceDraw_; }
    void SetZRotation(float radians) { zRotation_ = radians; }
    float GetZRotation() const { return zRotation_; }
    // Gives every renderer texture whose name has an extension the new one
    // (the text after its last ".").
    void ChangeTexExtension(const char* extension);
    // Used as the world matrix from now on instead of the parent's.
    void SetWorldTransform(const eng::Mat4& m);
    const eng::Mat4& GetWorldTransform() const { return world_; }

    bool IsTemplate() const { return template_; }
    void SetTemplate(bool t) { template_ = t; }
    bool IsLoading() const { return loading_; }
    bool IsLoadFinished() const { return loaded_; }
    void SetLoadFinished(bool loaded) { loaded_ = loaded; }
    const std::string& GetTemplateName() const { return templateName_; }
    int64_t GetLastUseTime() const { return lastUse_; }
    void SetLastUseTime(int64_t ms) { lastUse_ = ms; }
    CCGameScene* GetScene() const { return scene_; }
    uint64_t GetRequestId() const { return requestId_; }
    void LoadRequestEnded() { requestId_ = 0; }

private:
    explicit CCMyParticleSystem(const char* name) : templateName_(name ? name : "") {}
    void UpdateWorldTransform();
    void CallPlayEnd();

    std::string templateName_;
    std::vector<CCParticleTechnique*> techniques_;
    float cycleTotal_ = 3;
    bool cycling_ = true;
    bool fileCycle_ = true;  // the file's "is_cycle", kept by templates
    bool customCycleSet_ = false;
    bool customCycle_ = true;
    float loopTime_ = 3;
    float scaleTime_ = 1, scaleSpeed_ = 1;
    CCVec3 scale_{1, 1, 1};
    float bound_[4] = {-32, -32, 32, 32};
    float elapsed_ = 0;
    bool playing_ = true;
    bool loaded_ = false;
    bool loading_ = false;
    bool template_ = false;
    bool createdByName_ = false;
    int renderGroup_ = 60;
    bool forceDraw_ = false;
    float zRotation_ = 0;
    bool worldGiven_ = false;
    eng::Mat4 world_;
    int64_t lastUse_ = 0;
    CCGameScene* scene_ = nullptr;
    uint64_t requestId_ = 0;
    int playEndHandler_ = 0;
    std::function<void(CCMyParticleSystem*)> playEndCallback_;
};
