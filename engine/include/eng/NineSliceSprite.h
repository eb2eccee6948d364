#pragma once
// A picture cut in nine: the four corners keep their size, the four edges and
// the centre stretch to fill the node's content size. The pieces are sprites
// of one batch node; their places are worked out again only after a change.
#include <cstdint>

#include "eng/DrawTypes.h"
#include "eng/Node.h"

namespace eng {

class Sprite;
class SpriteBatchNode;
class SpriteFrame;

class NineSliceSprite : public Node {
public:
    // Pieces in this order.
    enum Piece { kBottomLeft, kBottom, kBottomRight, kLeft, kCentre, kRight, kTopLeft, kTop, kTopRight };

    static NineSliceSprite* create();  // autoreleased, empty
    ~NineSliceSprite() override;
    const char* ScriptTypeName() const override { return "NineSliceSprite"; }

    // Cuts the frame (not rotated) at capInsets, the stretchable centre in the
    // frame's pixels from its top-left corner; an all-zero rectangle means the
    // middle third. False (and nothing changes) without a frame or for a rotated one.
    bool initWithFrame(SpriteFrame* frame, Rect capInsets);
    Rect capInsets() const { return capInsets_; }
    // The picture's own size in points (its pixels / the frame scale).
    Size getOriginalSize() const { return originalSize_; }
    // The size to fill; kept when the picture arrives later.
    void setPreferredSize(float width, float height);
    Size getPreferredSize() const { return preferred_; }
    bool hasPreferredSize() const { return hasPreferred_; }
    void setContentSizeAndLayout(float width, float height);

    void setColor(Color3B color);
    void setOpacity(uint8_t opacity);
    // Nearest-neighbour sampling of the picture.
    void setAliasTexParameters();

    // 0-8 in Piece order; null until built.
    Sprite* piece(int index) const;
    bool positionsDirty() const { return dirty_; }
    // The position pass the next draw would run, now (nothing when not dirty).
    void updatePositionsIfDirty() {
        if (dirty_) updatePositions();
    }
    // Position passes of every nine-slice sprite so far (a pass runs at the
    // first draw after a change).
    static uint64_t totalPositionPasses();

    void visit(const Mat4& parentTransform) override;

protected:
    NineSliceSprite() = default;
    void markPositionsDirty() { dirty_ = true; }
    void dropPieces();
    void updatePositions();

private:
    SpriteBatchNode* batch_ = nullptr;  // child
    Sprite* pieces_[9] = {};
    Size sourceSizes_[9];  // each piece's own size in points
    Rect capInsets_;
    Size originalSize_;
    Size preferred_;
    bool hasPreferred_ = false;
    bool dirty_ = false;
    Color3B color_;
    uint8_t opacity_ = 255;
    bool alias_ = false;
};

}  // namespace eng
