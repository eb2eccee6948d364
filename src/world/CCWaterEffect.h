#pragma once
// Water on a map: named effects per game scene, each a set of water cells.
// A cell is four quarter pictures (top-left, top-right, bottom-right,
// bottom-left), each the water animation seen through a cell of a 4 x 4 mask
// atlas chosen by which of the eight neighbours hold water, so shores follow
// the outline of the water.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>

namespace eng {
class Node;
class Scene;
}

// A texture rectangle of the mask atlas (texture coordinates).
struct WaterMaskUV {
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
};

// One quarter picture of a water cell. The pictures behind it (the animation
// and the masked blend) come from the factory below.
class IWaterQuarter {
public:
    virtual ~IWaterQuarter() = default;
    // The node added to the scene's group 32.
    virtual eng::Node* GetNode() = 0;
    virtual void SetMaskUV(const WaterMaskUV& uv) = 0;
    // 0-255, already clamped.
    virtual void SetOpacity(uint8_t opacity) = 0;
    virtual void SetSpeedRatio(float ratio) = 0;
};

struct WaterQuarterSpec {
    std::string animationFile;  // water directory + effect name + ".csprite"
    std::string maskPicture;
    int width = 0, height = 0;  // the quarter's size in pixels
    uint8_t opacity = 255;
    float speedRatio = 1;
};

// Makes the quarter pictures; the default one is a sprite playing the water
// animation (without the mask blend, which a factory with the blender adds).
// The plain quarter: the water animation at the effect's speed and opacity, unmasked.
std::unique_ptr<IWaterQuarter> MakeAnimatedWaterQuarter(const WaterQuarterSpec& spec);

using WaterQuarterFactory = std::function<std::unique_ptr<IWaterQuarter>(const WaterQuarterSpec&)>;

struct UnitElement {
    int x = 0, y = 0;
    uint8_t mask = 0;  // bits of the neighbours that hold no water
    int quarterKey[4] = {0, 0, 0, 0};  // top-left, top-right, bottom-right, bottom-left
    std::unique_ptr<IWaterQuarter> quarters[4];
};

class CCWaterEffectManager;

class CCWaterEffect {
public:
    CCWaterEffect(CCWaterEffectManager* manager, eng::Scene* scene, const std::string& name, float alpha);
    ~CCWaterEffect();

    // True when a cell was added (false for an existing one, nothing made).
    bool AddElement(int x, int y);
    // True when a cell was removed.
    bool DelElement(int x, int y);
    const UnitElement* GetElement(int x, int y) const;
    bool IsExistElement(int x, int y) const { return GetElement(x, y) != nullptr; }
    // Negative ratios become 0.
    void SetWaterSpeedRadio(float ratio);
    float GetWaterSpeedRatio() const { return speed_; }
    // Clamped to 0 ... 1; within 0.000001 of the current alpha nothing changes.
    void ResetAlpha(float alpha);
    float GetAlpha() const { return alpha_; }
    int QuarterWidth() const { return quarterW_; }
    int QuarterHeight() const { return quarterH_; }
    const std::string& AnimationFile() const { return animationFile_; }
    size_t ElementCount() const { return cells_.size(); }

private:
    void CreateElement(UnitElement& cell);
    void UpdateElement(UnitElement& cell);
    uint8_t Opacity() const;

    CCWaterEffectManager* manager_;
    eng::Scene* scene_;
    uint64_t sceneId_;
    std::string name_;
    std::string animationFile_;
    std::map<std::pair<int, int>, UnitElement> cells_;
    int quarterW_, quarterH_;
    float alpha_;
    float speed_ = 1;
    bool visible_ = true;
    int id_;
};

class CCWaterEffectManager {
public:
    static CCWaterEffectManager* SharedWaterEffectMgr();
    // The manager if it was made, else null (never makes one).
    static CCWaterEffectManager* Existing();
    static void PurgeWaterEffectMgr();

    // A directory without a trailing "/" or "\\" gets "/".
    void InitWaterPath(const std::string& directory, const std::string& maskPicture, int cellWidth, int cellHeight);
    void UpdateSenceInfo(int width, int height);
    // The new effect, or null when the scene has one of that name already.
    CCWaterEffect* CreateWaterEffect(eng::Scene* scene, const std::string& name, float alpha);
    CCWaterEffect* GetWaterEffect(eng::Scene* scene, const std::string& name) const;
    bool IsExistWaterEffect(eng::Scene* scene, const std::string& name) const;
    void SetWaterSpeedRadio(eng::Scene* scene, const std::string& name, float ratio);
    float GetWaterSpeedRatio(eng::Scene* scene, const std::string& name) const;
    void ResetWaterAlpha(eng::Scene* scene, const std::string& name, float alpha);
    bool AddWaterElement(eng::Scene* scene, const std::string& name, int x, int y);
    bool DelWaterElement(eng::Scene* scene, const std::string& name, int x, int y);
    bool IsExistWaterElement(eng::Scene* scene, const std::string& name, int x, int y) const;
    void DelWaterEffect(eng::Scene* scene, const std::string& name);
    void DelSceneWaterEffect(eng::Scene* scene);
    void Clear();
    // The atlas rectangle of key a*8 + b*4 + c*2 + d.
    WaterMaskUV GetMaskUV(int a, int b, int c, int d) const;
    WaterMaskUV MaskUVOfKey(int key) const;

    const std::string& WaterDirectory() const { return directory_; }
    const std::string& MaskPicture() const { return maskPicture_; }
    int CellWidth() const { return cellW_; }
    int CellHeight() const { return cellH_; }
    int SceneWidth() const { return sceneW_; }
    int SceneHeight() const { return sceneH_; }
    int NextEffectId() { return ++effectIds_; }

    // How quarter pictures are made; null restores the plain default.
    void SetQuarterFactory(WaterQuarterFactory factory);
    std::unique_ptr<IWaterQuarter> MakeQuarter(const WaterQuarterSpec& spec) const;

private:
    CCWaterEffectManager();
    void InitWaterMaskData();

    // Effects by the scene's object id (never reused, unlike its address).
    std::map<uint64_t, std::map<std::string, std::unique_ptr<CCWaterEffect>>> effects_;
    std::map<int, WaterMaskUV> masks_;
    std::string directory_;
    std::string maskPicture_;
    int cellW_ = 64, cellH_ = 64;
    int sceneW_ = 0, sceneH_ = 0;
    int effectIds_ = 0;
    WaterQuarterFactory factory_;
};
