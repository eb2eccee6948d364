#pragma once
// A label of hand-made glyph pictures from an art font (a packed sprite file):
// one quad per glyph found, laid out left to right with a horizontal space,
// centred on the label's origin, glyph tops set by the align type. Drawn alone
// or, as a child of a CCArtFontBatchNode, through the batch's one draw.
#include <memory>
#include <string>
#include <vector>

#include "diag/Pooled.h"
#include "eng/Sprite.h"

class CCArtFontBatchNode;
class CCResCsprite;
class CCResCspriteLoader;

class CCLabelArtFont : public eng::Sprite, public Pooled<CCLabelArtFont> {
public:
    // Glyph tops: 0 hang below y = 0, 1 centred on it, 2 stand on it.
    enum AlignType { kAlignTop = 0, kAlignCentre = 1, kAlignBottom = 2 };
    static constexpr uint16_t kLoadPriority = 65503;

    // Autoreleased; the font comes from a batch it joins.
    static CCLabelArtFont* create();
    static CCLabelArtFont* createWithSpriteFile(const std::string& path);
    ~CCLabelArtFont() override;
    const char* ScriptTypeName() const override { return "CCLabelArtFont"; }

    // Loads the art font (replacing an earlier load).
    bool initWithSpriteFile(const std::string& path);
    // One glyph by its animation name.
    void AddContent(const std::string& name);
    // One glyph per byte of text, named prefix + the byte; nothing for a null argument.
    void AddContent(const char* text, const char* prefix);
    void SetHorzSpace(int space);
    int GetHorzSpace() const { return space_; }
    // 0-2; other values are ignored.
    void SetAlignType(int type);
    int GetAlignType() const { return align_; }
    static int GetTop(int alignType, int height);

    // The quads as last built (node space), rebuilt first when needed.
    int getQuadCount();
    const eng::V3F_C4B_T2F_Quad* getQuadPtr();
    void setAtlasIndex(int index) { atlasIndex_ = index; }
    int getAtlasIndex() const { return atlasIndex_; }
    // The origin of the glyphs' bounding box in node space.
    eng::Vec2 getContentOffset() const { return contentOffset_; }
    CCResCsprite* getFont() const { return font_; }

    // The art font has loaded (own load, or the batch's).
    void useFont(CCResCsprite* font);
    void onFontLoaded(CCResCsprite* font) { useFont(font); }
    void setBatch(CCArtFontBatchNode* batch) { batch_ = batch; }
    CCArtFontBatchNode* getBatch() const { return batch_; }
    // Node space without the anchor offset: the quads sit where they were built.
    eng::Mat4 quadTransform() const;
    // parent * quadTransform(), without a matrix product for a label that is only moved.
    eng::Mat4 placeIn(const eng::Mat4& parent) const;

    void draw(const eng::Mat4& transform) override;

private:
    CCLabelArtFont();
    void updateContentSize();
    void rebuildIfNeeded();

    std::vector<std::string> names_;
    std::unique_ptr<CCResCspriteLoader> loader_;
    CCResCsprite* font_ = nullptr;  // retained
    std::vector<eng::V3F_C4B_T2F_Quad> quads_;
    std::vector<eng::V3F_C4B_T2F_Quad> clipQuads_;
    eng::QuadDraw queued_;
    int space_ = 0;
    int align_ = kAlignBottom;
    bool verticesDirty_ = true;
    bool countDirty_ = true;
    unsigned builtColourStamp_ = 0;
    int atlasIndex_ = 0;
    eng::Vec2 contentOffset_;
    CCArtFontBatchNode* batch_ = nullptr;  // the parent batch, not retained
};
