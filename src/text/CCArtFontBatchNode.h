#pragma once
// Many art-font labels of one art font drawn in one draw: the labels share the
// batch's quad store, each owning a contiguous range in child order. Nothing
// is drawn until the font has loaded. Other children join the node tree only
// and are drawn as ordinary children.
#include <memory>
#include <string>
#include <vector>

#include "eng/SpriteBatchNode.h"

class CCLabelArtFont;
class CCResCsprite;
class CCResCspriteLoader;

class CCArtFontBatchNode : public eng::SpriteBatchNode {
public:
    static constexpr int kInitialQuads = 32;

    // Autoreleased.
    static CCArtFontBatchNode* createWithSpriteFile(const std::string& path);
    ~CCArtFontBatchNode() override;
    const char* ScriptTypeName() const override { return "CCArtFontBatchNode"; }

    void addChild(eng::Node* child, int z = 0, int tag = -1) override;
    // A label's quad count changed: the later ranges move, the store grows when needed.
    void UpdateArtFontQuadsNum(CCLabelArtFont* label, int count);
    bool isWaiting() const { return waiting_; }
    // Quads in the store (every label's range).
    int quadCount() const { return static_cast<int>(quads_.size()); }
    const std::vector<CCLabelArtFont*>& labels() const { return labels_; }

    void onFontLoaded(CCResCsprite* font);
    void visit(const eng::Mat4& parentTransform) override;

private:
    CCArtFontBatchNode() = default;
    // The labels among the children, in child order (children may have left).
    void collectLabels();

    std::unique_ptr<CCResCspriteLoader> loader_;
    CCResCsprite* font_ = nullptr;  // retained
    bool waiting_ = true;
    std::vector<CCLabelArtFont*> labels_;
    std::vector<eng::V3F_C4B_T2F_Quad> quads_;
    eng::QuadDraw drawn_;
};
