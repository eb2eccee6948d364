// The developer statistics panel: a node in render group 120 of a game scene
// with its grid lines, redrawn once a second. The performance module records
// no time marks here, so the panel lists none.
#include "app/StaticPanel.h"

#include <cstdint>
#include <vector>

#include "app/scene/CCGameScene.h"
#include "eng/Clock.h"
#include "eng/Sprite.h"
#include "eng/Texture2D.h"

namespace {

constexpr int kPanelGroup = 120;
constexpr uint64_t kRedrawMicros = 1000000;
constexpr float kGridYs[] = {30, 130, 230};
constexpr float kGridLeft = 200, kGridRight = 800;

class GameStaticPanel : public CCStaticPanel {
public:
    explicit GameStaticPanel(CCGameScene* scene) : node_(eng::Node::create()) {
        node_->retain();
        const uint8_t white[4] = {255, 255, 255, 255};
        line_ = eng::Texture2D::createWithData(white, 1, 1, "static_panel_line");
        if (line_) line_->retain();
        Redraw();
        scene->addToRenderGroup(node_, kPanelGroup, 0, -1);
    }
    ~GameStaticPanel() override {
        node_->removeFromParent();
        node_->release();
        if (line_) line_->release();
    }
    void Update() override {
        const uint64_t now = eng::Clock::get().nowMicros();
        if (now - lastRedraw_ < kRedrawMicros) return;
        Redraw();
    }

private:
    // The grid lines, one point wide, in the group's coordinates: a node each,
    // filled by a white sprite where a texture can be had.
    void Redraw() {
        lastRedraw_ = eng::Clock::get().nowMicros();
        node_->removeAllChildren();
        for (float y : kGridYs) {
            eng::Node* line = eng::Node::create();
            line->setContentSize(kGridRight - kGridLeft, 1);
            line->setPosition(kGridLeft, y - 0.5f);
            if (eng::Sprite* fill = line_ ? eng::Sprite::createWithTexture(line_) : nullptr) {
                fill->setAnchorPoint(0, 0);
                fill->setScale(kGridRight - kGridLeft, 1);
                line->addChild(fill);
            }
            node_->addChild(line);
        }
    }

    eng::Node* node_;
    eng::Texture2D* line_ = nullptr;
    uint64_t lastRedraw_ = 0;
};

}  // namespace

bool CCStaticPanel::IsGameScene(eng::Scene* scene) {
    return dynamic_cast<CCGameScene*>(scene) != nullptr;
}

CCStaticPanel* CCStaticPanel::Create(eng::Scene* gameScene) {
    auto* scene = dynamic_cast<CCGameScene*>(gameScene);
    return scene ? new GameStaticPanel(scene) : nullptr;
}
