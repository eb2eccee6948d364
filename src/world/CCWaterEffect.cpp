/*
 * Draws water cells whose shores follow their outline. A single manager owns the effects, keyed by
 * scene id and name, and each effect owns a map of cells with four quarter pictures each. Adding
 * or removing a cell updates the neighbour masks around it, turns each changed mask into four
 * atlas keys and passes the matching rectangles to the quarters. Paths, cell size and scene height
 * are read from the manager while effects and cells are made, so InitWaterPath and UpdateSenceInfo
 * have to run first; calling them later does not adjust what already exists.
 */
#include "world/CCWaterEffect.h"

#include <algorithm>
#include <cmath>

#include "app/scene/CCGameScene.h"
#include "eng/Node.h"
#include "sprite/CCResSpriteAnimate.h"
#include "sprite/CCSpriteUI.h"

namespace {

constexpr int kWaterGroup = 32;
// Lower bound for a quarter's width and height in pixels: a 40-pixel cell gets 32-pixel quarters,
// not 20-pixel ones.
constexpr int kMinQuarter = 32;

// A step to a neighbour and its mask bit. Bits of opposite directions multiply to 128 (1 and 128,
// 2 and 64, 4 and 32, 8 and 16), which Opposite relies on.
struct Direction {
    int dx, dy;
    uint8_t bit;
};
// In the order cells are added: left, top-left, top, top-right, right,
// bottom-right, bottom, bottom-left (cell y grows downwards on the map).
constexpr Direction kDirections[8] = {{-1, 0, 1},  {-1, -1, 4}, {0, -1, 2}, {1, -1, 8},
                                      {1, 0, 128}, {1, 1, 32},  {0, 1, 64}, {-1, 1, 16}};

// The bit under which the neighbour in that direction sees this cell: top-right is 8, and 128 / 8
// = 16 is bottom-left. The argument must be exactly one set bit; 0 would divide by zero.
uint8_t Opposite(uint8_t bit) {
    return static_cast<uint8_t>(128 / bit);
}

// Quarter offsets in cell halves: top-left, top-right, bottom-right, bottom-left.
constexpr int kQuarterDx[4] = {0, 1, 1, 0};
constexpr int kQuarterDy[4] = {0, 0, 1, 1};

// The default quarter: a sprite playing the water animation at the effect's
// speed and opacity. It keeps its mask rectangle; the masked blend is the
// quarter factory's to install.
class AnimatedWaterQuarter : public IWaterQuarter {
public:
    explicit AnimatedWaterQuarter(const WaterQuarterSpec& spec) : sprite_(CCSpriteUI::create()) {
        sprite_->retain();
        sprite_->setContentSize(static_cast<float>(spec.width), static_cast<float>(spec.height));
        sprite_->setOpacity(spec.opacity);
        action_ = CCResSpriteAnimate::create(spec.animationFile.c_str(), "*");
        // Without an action the sprite simply does not animate, so later uses of action_ test it
        // too.
        if (action_) {
            action_->retain();
            action_->setSpeedUpRatio(spec.speedRatio);
            sprite_->runAction(action_);
        }
    }
    // Leaving the parent comes before release(): the reference taken in the constructor keeps
    // sprite_ valid through these calls.
    ~AnimatedWaterQuarter() override {
        sprite_->stopAllActions();
        sprite_->removeFromParent();
        sprite_->release();
        if (action_) action_->release();
    }
    eng::Node* GetNode() override { return sprite_; }
    void SetMaskUV(const WaterMaskUV& uv) override { uv_ = uv; }
    void SetOpacity(uint8_t opacity) override { sprite_->setOpacity(opacity); }
    void SetSpeedRatio(float ratio) override {
        if (action_) action_->setSpeedUpRatio(ratio);
    }

private:
    CCSpriteUI* sprite_;
    CCResSpriteAnimate* action_ = nullptr;
    WaterMaskUV uv_;
};

CCWaterEffectManager* g_manager = nullptr;

}  // namespace

// --- CCWaterEffect ---

CCWaterEffect::CCWaterEffect(CCWaterEffectManager* manager, eng::Scene* scene, const std::string& name, float alpha)
    : manager_(manager),
      scene_(scene),
      sceneId_(scene ? scene->objectId() : 0),
      name_(name),
      animationFile_(manager->WaterDirectory() + name + ".csprite"),
      quarterW_(std::max(kMinQuarter, manager->CellWidth() / 2)),
      quarterH_(std::max(kMinQuarter, manager->CellHeight() / 2)),
      alpha_(std::clamp(alpha, 0.0f, 1.0f)),
      id_(manager->NextEffectId()) {
    // std::clamp lets NaN through because its comparisons are false, and casting NaN to a byte in
    // Opacity() would be undefined. ResetAlpha ignores NaN instead.
    if (std::isnan(alpha)) alpha_ = 0;
}

CCWaterEffect::~CCWaterEffect() = default;

// Truncates, so alpha 0.5 gives 127.5 and then 127. The cast relies on alpha_ staying within 0 to
// 1.
uint8_t CCWaterEffect::Opacity() const {
    return static_cast<uint8_t>(alpha_ * 255);
}

// Makes, places and attaches the four quarters. It needs cell.x and cell.y set and does not look
// at the mask; AddElement calls UpdateElement afterwards for that.
void CCWaterEffect::CreateElement(UnitElement& cell) {
    const int w = quarterW_, h = quarterH_;
    // The effect holds no reference to the scene, so the pointer is used only while its id is
    // still live. Otherwise the quarters are made but attached to nothing.
    eng::Scene* scene = eng::Ref::isLive(sceneId_) ? scene_ : nullptr;
    for (int i = 0; i < 4; ++i) {
        WaterQuarterSpec spec{animationFile_, manager_->MaskPicture(), w, h, Opacity(), speed_};
        cell.quarters[i] = manager_->MakeQuarter(spec);
        // A factory may return null; the slot then stays empty and the other loops over quarters
        // skip it.
        if (!cell.quarters[i]) continue;
        // Key 15 is water on all sides, a starting value until UpdateElement picks the real one.
        cell.quarters[i]->SetMaskUV(manager_->MaskUVOfKey(15));
        eng::Node* node = cell.quarters[i]->GetNode();
        // Positions are quarter centres. With 32-pixel quarters, the right half of cell x = 3 lies
        // at 32 * 7 + 16 = 240.
        const float x = static_cast<float>(w * (2 * cell.x + kQuarterDx[i]) + w / 2);
        // Cell y grows downwards and node y upwards, hence the subtraction. In a scene 600 high,
        // the top half of cell y = 2 lies at 600 - (32 * 4 + 16) = 456.
        const float y = static_cast<float>(manager_->SceneHeight() - (h * (2 * cell.y + kQuarterDy[i]) + h / 2));
        node->setPosition(x, y);
        node->setVisible(visible_);
        if (!scene) continue;
        if (auto* game = dynamic_cast<CCGameScene*>(scene)) {
            game->addToRenderGroup(node, kWaterGroup, 0, -1);
        } else {
            scene->addChild(node, kWaterGroup);
        }
    }
}

// Turns the neighbour mask into four atlas keys. g is the 3 x 3 block around the cell as
// [row][column], 1 for water; each quarter reads the 2 x 2 corner of it that it touches.
void CCWaterEffect::UpdateElement(UnitElement& cell) {
    int g[3][3];
    for (auto& row : g)
        for (int& v : row) v = 1;
    const uint8_t m = cell.mask;
    // A dry side clears its two corners as well, so a diagonal neighbour counts only when both
    // sides next to it hold water.
    if (m & 1) g[0][0] = g[1][0] = g[2][0] = 0;
    if (m & 2) g[0][0] = g[0][1] = g[0][2] = 0;
    if (m & 4) g[0][0] = 0;
    if (m & 8) g[0][2] = 0;
    if (m & 128) g[0][2] = g[1][2] = g[2][2] = 0;
    if (m & 32) g[2][2] = 0;
    if (m & 64) g[2][0] = g[2][1] = g[2][2] = 0;
    if (m & 16) g[2][0] = 0;
    g[1][1] = 1;
    const auto key = [](int a, int b, int c, int d) { return a * 8 + b * 4 + c * 2 + d; };
    // Example: with only the left neighbour dry (mask 1), the top-left quarter gets 0, 1, 0, 1 =
    // key 5 and the top-right one 15. A lone cell (mask 255) gets 1, 2, 8, 4.
    cell.quarterKey[0] = key(g[0][0], g[0][1], g[1][0], g[1][1]);
    cell.quarterKey[1] = key(g[0][1], g[0][2], g[1][1], g[1][2]);
    cell.quarterKey[2] = key(g[1][1], g[1][2], g[2][1], g[2][2]);
    cell.quarterKey[3] = key(g[1][0], g[1][1], g[2][0], g[2][1]);
    for (int i = 0; i < 4; ++i) {
        if (cell.quarters[i]) cell.quarters[i]->SetMaskUV(manager_->MaskUVOfKey(cell.quarterKey[i]));
    }
}

bool CCWaterEffect::AddElement(int x, int y) {
    const auto at = std::make_pair(x, y);
    if (cells_.count(at)) return false;
    // References into a std::map survive other insertions and removals, so cell stays valid until
    // this cell is erased.
    UnitElement& cell = cells_[at];
    cell.x = x;
    cell.y = y;
    CreateElement(cell);
    for (const Direction& d : kDirections) {
        auto neighbour = cells_.find(std::make_pair(x + d.dx, y + d.dy));
        if (neighbour != cells_.end()) {
            // Both sides of the border change. Adding (6,5) beside a lone (5,5) finds it to the
            // left, bit 1, and clears the opposite bit 128 there: its mask goes from 255 to 127,
            // while the new cell ends at 254.
            neighbour->second.mask &= static_cast<uint8_t>(~Opposite(d.bit));  // it gains a water neighbour
            UpdateElement(neighbour->second);
        } else {
            cell.mask |= d.bit;
        }
    }
    UpdateElement(cell);
    return true;
}

// The reverse of AddElement: each remaining neighbour gets the bit facing the gap set again and
// new keys.
bool CCWaterEffect::DelElement(int x, int y) {
    auto it = cells_.find(std::make_pair(x, y));
    if (it == cells_.end()) return false;
    cells_.erase(it);  // the quarters leave the scene as they go
    for (const Direction& d : kDirections) {
        auto neighbour = cells_.find(std::make_pair(x + d.dx, y + d.dy));
        if (neighbour == cells_.end()) continue;
        neighbour->second.mask |= Opposite(d.bit);
        UpdateElement(neighbour->second);
    }
    return true;
}

// The pointer stays valid until that cell or its effect is removed.
const UnitElement* CCWaterEffect::GetElement(int x, int y) const {
    auto it = cells_.find(std::make_pair(x, y));
    return it == cells_.end() ? nullptr : &it->second;
}

void CCWaterEffect::SetWaterSpeedRadio(float ratio) {
    // NaN also becomes 0, as it fails the comparison. The value is kept for cells added later,
    // which get it through their spec.
    speed_ = ratio > 0 ? ratio : 0;
    for (auto& [at, cell] : cells_) {
        for (auto& quarter : cell.quarters)
            if (quarter) quarter->SetSpeedRatio(speed_);
    }
}

void CCWaterEffect::ResetAlpha(float alpha) {
    if (std::isnan(alpha)) return;
    alpha = std::clamp(alpha, 0.0f, 1.0f);
    if (std::fabs(alpha - alpha_) < 0.000001f) return;
    alpha_ = alpha;
    for (auto& [at, cell] : cells_) {
        for (auto& quarter : cell.quarters)
            if (quarter) quarter->SetOpacity(Opacity());
    }
}

// --- CCWaterEffectManager ---

CCWaterEffectManager* CCWaterEffectManager::SharedWaterEffectMgr() {
    // Made on first use, and again on the first use after a purge.
    if (!g_manager) g_manager = new CCWaterEffectManager();
    return g_manager;
}

CCWaterEffectManager* CCWaterEffectManager::Existing() {
    return g_manager;
}

// Destroys all effects with their quarters, so pointers to the manager or its effects must not be
// kept across this call.
void CCWaterEffectManager::PurgeWaterEffectMgr() {
    delete g_manager;
    g_manager = nullptr;
}

CCWaterEffectManager::CCWaterEffectManager() {
    InitWaterMaskData();
}

// Gives key k column k % 4 and row k / 4 of the atlas. Each 0.25 cell is inset by 0.005 on every
// side, so sampling keeps off the neighbouring cells: key 6 spans u 0.505 to 0.745 and v 0.255 to
// 0.495.
void CCWaterEffectManager::InitWaterMaskData() {
    for (int k = 0; k < 16; ++k) {
        WaterMaskUV uv;
        uv.u0 = 0.25f * static_cast<float>(k % 4) + 0.005f;
        uv.v0 = 0.25f * static_cast<float>(k / 4) + 0.005f;
        uv.u1 = uv.u0 + 0.24f;
        uv.v1 = uv.v0 + 0.24f;
        masks_[k] = uv;
    }
}

void CCWaterEffectManager::InitWaterPath(const std::string& directory, const std::string& maskPicture, int cellWidth,
                                         int cellHeight) {
    directory_ = directory;
    // Effects append their name directly to this, so the separator must be there. The empty test
    // comes first because back() on an empty string is undefined.
    if (directory_.empty() || (directory_.back() != '/' && directory_.back() != '\\')) directory_ += '/';
    maskPicture_ = maskPicture;
    cellW_ = cellWidth;
    cellH_ = cellHeight;
}

// Only the height enters the placement of quarters, and it is read as each cell is made.
void CCWaterEffectManager::UpdateSenceInfo(int width, int height) {
    sceneW_ = width;
    sceneH_ = height;
}

// The manager keeps ownership; the returned pointer lasts until the effect is deleted, its scene's
// effects are dropped, or the manager is cleared or purged.
CCWaterEffect* CCWaterEffectManager::CreateWaterEffect(eng::Scene* scene, const std::string& name, float alpha) {
    if (!scene) return nullptr;
    auto& named = effects_[scene->objectId()];
    if (named.count(name)) return nullptr;
    auto effect = std::make_unique<CCWaterEffect>(this, scene, name, alpha);
    CCWaterEffect* made = effect.get();
    named[name] = std::move(effect);
    return made;
}

// Uses find rather than operator[], so asking about an unknown scene adds no empty entry.
CCWaterEffect* CCWaterEffectManager::GetWaterEffect(eng::Scene* scene, const std::string& name) const {
    if (!scene) return nullptr;
    auto s = effects_.find(scene->objectId());
    if (s == effects_.end()) return nullptr;
    auto e = s->second.find(name);
    return e == s->second.end() ? nullptr : e->second.get();
}

bool CCWaterEffectManager::IsExistWaterEffect(eng::Scene* scene, const std::string& name) const {
    return GetWaterEffect(scene, name) != nullptr;
}

void CCWaterEffectManager::SetWaterSpeedRadio(eng::Scene* scene, const std::string& name, float ratio) {
    if (CCWaterEffect* effect = GetWaterEffect(scene, name)) effect->SetWaterSpeedRadio(ratio);
}

// A missing effect reads as 0, the same as a stopped one.
float CCWaterEffectManager::GetWaterSpeedRatio(eng::Scene* scene, const std::string& name) const {
    const CCWaterEffect* effect = GetWaterEffect(scene, name);
    return effect ? effect->GetWaterSpeedRatio() : 0;
}

void CCWaterEffectManager::ResetWaterAlpha(eng::Scene* scene, const std::string& name, float alpha) {
    if (CCWaterEffect* effect = GetWaterEffect(scene, name)) effect->ResetAlpha(alpha);
}

bool CCWaterEffectManager::AddWaterElement(eng::Scene* scene, const std::string& name, int x, int y) {
    CCWaterEffect* effect = GetWaterEffect(scene, name);
    return effect && effect->AddElement(x, y);
}

bool CCWaterEffectManager::DelWaterElement(eng::Scene* scene, const std::string& name, int x, int y) {
    CCWaterEffect* effect = GetWaterEffect(scene, name);
    return effect && effect->DelElement(x, y);
}

bool CCWaterEffectManager::IsExistWaterElement(eng::Scene* scene, const std::string& name, int x, int y) const {
    const CCWaterEffect* effect = GetWaterEffect(scene, name);
    return effect && effect->IsExistElement(x, y);
}

void CCWaterEffectManager::DelWaterEffect(eng::Scene* scene, const std::string& name) {
    if (!scene) return;
    auto s = effects_.find(scene->objectId());
    if (s == effects_.end()) return;
    s->second.erase(name);
    // Drops the scene's entry with its last effect, so no empty maps pile up.
    if (s->second.empty()) effects_.erase(s);
}

// Reads the id from the scene object, so it must be called while the scene still exists.
void CCWaterEffectManager::DelSceneWaterEffect(eng::Scene* scene) {
    if (scene) effects_.erase(scene->objectId());
}

void CCWaterEffectManager::Clear() {
    effects_.clear();
}

// Keys outside 0 to 15 fall back to the atlas cell of key 15, without the inset.
WaterMaskUV CCWaterEffectManager::MaskUVOfKey(int key) const {
    auto it = masks_.find(key);
    return it == masks_.end() ? WaterMaskUV{0.75f, 0.75f, 1, 1} : it->second;
}

WaterMaskUV CCWaterEffectManager::GetMaskUV(int a, int b, int c, int d) const {
    return MaskUVOfKey(a * 8 + b * 4 + c * 2 + d);
}

// Affects quarters made from now on; existing cells keep theirs.
void CCWaterEffectManager::SetQuarterFactory(WaterQuarterFactory factory) {
    factory_ = std::move(factory);
}

std::unique_ptr<IWaterQuarter> CCWaterEffectManager::MakeQuarter(const WaterQuarterSpec& spec) const {
    if (factory_) return factory_(spec);
    return MakeAnimatedWaterQuarter(spec);
}

std::unique_ptr<IWaterQuarter> MakeAnimatedWaterQuarter(const WaterQuarterSpec& spec) {
    return std::make_unique<AnimatedWaterQuarter>(spec);
}
