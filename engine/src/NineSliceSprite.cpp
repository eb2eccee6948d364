// Cutting a frame in nine and placing the pieces.
#include "eng/NineSliceSprite.h"

#include <algorithm>
#include <cmath>

#include "eng/Sprite.h"
#include "eng/SpriteBatchNode.h"
#include "eng/SpriteFrame.h"
#include "eng/Texture2D.h"

namespace eng {
namespace {

constexpr uint32_t kGlNearest = 0x2600;
uint64_t g_positionPasses = 0;

// The middle third of a length: ceil(n / 3 - 0.0001).
float Third(float n) {
    // The small subtraction keeps an exact third from being rounded up by float error: 99 gives
    // 33, while 100 gives 34.
    return std::ceil(n / 3 - 0.0001f);
}

}  // namespace

NineSliceSprite* NineSliceSprite::create() {
    auto* sprite = new NineSliceSprite();
    sprite->setAnchorPoint(0.5f, 0.5f);
    sprite->autorelease();
    return sprite;
}

NineSliceSprite::~NineSliceSprite() = default;

uint64_t NineSliceSprite::totalPositionPasses() {
    return g_positionPasses;
}

// Gives null for an index out of range and for a piece not built yet.
Sprite* NineSliceSprite::piece(int index) const {
    return index >= 0 && index < 9 ? pieces_[index] : nullptr;
}

// The batch and piece pointers are cleared together, so none is left pointing at a node that the
// removal freed.
void NineSliceSprite::dropPieces() {
    if (batch_) batch_->removeFromParent();
    batch_ = nullptr;
    for (Sprite*& p : pieces_) p = nullptr;
}

// An unusable frame is refused before anything changes, so the present pieces survive. A failure
// after dropPieces leaves the sprite without a full set, and updatePositions then does nothing.
bool NineSliceSprite::initWithFrame(SpriteFrame* frame, Rect insets) {
    if (!frame || !frame->getTexture() || frame->isRotated()) return false;
    const Rect r = frame->getRect();
    const float w = std::fabs(r.width), h = std::fabs(r.height);
    // All-zero insets stand for a cut into thirds: a 100 x 60 frame gets {34, 20, 34, 20}, which
    // leaves 32 for the right column.
    if (insets.x == 0 && insets.y == 0 && insets.width == 0 && insets.height == 0) {
        const float tx = Third(w), ty = Third(h);
        insets = Rect{tx, ty, tx, ty};
    }
    // The centre stays inside the frame.
    insets.x = std::clamp(insets.x, 0.0f, w);
    insets.y = std::clamp(insets.y, 0.0f, h);
    // Depends on x being clamped first: in a frame 30 wide, x = 20 and width = 20 leave a width of
    // 10.
    insets.width = std::clamp(insets.width, 0.0f, w - insets.x);
    insets.height = std::clamp(insets.height, 0.0f, h - insets.y);
    capInsets_ = insets;

    dropPieces();
    batch_ = SpriteBatchNode::createWithTexture(frame->getTexture(), 9);
    if (!batch_) return false;
    addChild(batch_);
    const float scale = frame->frameScale() > 0 ? frame->frameScale() : 1;
    // Columns and rows of the frame, in its pixels (rows from the top).
    const float xs[4] = {0, insets.x, insets.x + insets.width, w};
    const float ys[4] = {0, insets.y, insets.y + insets.height, h};
    for (int index = 0; index < 9; ++index) {
        const int column = index % 3;
        // Index 0 is thus column 0 of row 2, the bottom left, and index 5 is column 2 of row 1,
        // the middle right.
        const int row = 2 - index / 3;  // bottom pieces come first, rows count from the top
        float x0 = xs[column], x1 = xs[column + 1], y0 = ys[row], y1 = ys[row + 1];
        const bool middleColumn = column == 1, middleRow = row == 1;
        // A middle piece with no source width or height samples the texel line
        // at the inset, so it still covers its area and its scale stays finite.
        if (middleColumn && x1 - x0 <= 0) {
            // An inset at the far edge steps back one texel: at 30 in a frame 30 wide, the cut
            // runs from 29 to 30.
            x0 = std::min(x0, w - 1);
            x1 = x0 + 1;
        }
        if (middleRow && y1 - y0 <= 0) {
            y0 = std::min(y0, h - 1);
            y1 = y0 + 1;
        }
        const Rect cut{r.x + x0, r.y + y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
        Sprite* sprite = Sprite::createWithTexture(frame->getTexture(), cut);
        if (!sprite) return false;
        sprite->setAnchorPoint(0, 0);
        // Outer pieces can be empty. They are still created, but hidden, because the layout needs
        // all nine.
        sprite->setVisible(cut.width > 0 && cut.height > 0 && w > 0 && h > 0);
        // Kept in points: 34 pixels at a frame scale of 2 are 17.
        sourceSizes_[index] = Size{cut.width / scale, cut.height / scale};
        batch_->addChild(sprite);
        pieces_[index] = sprite;
    }
    // Repeated here because the alias request may have come before this frame and its texture.
    if (alias_) frame->getTexture()->setFilter(kGlNearest);
    originalSize_ = Size{w / scale, h / scale};
    // The pieces are new, so the stored colour and opacity have to be applied again.
    setColor(color_);
    setOpacity(opacity_);
    // A preferred size set earlier outlasts a change of frame.
    const Size size = hasPreferred_ ? preferred_ : originalSize_;
    Node::setContentSize(size.width, size.height);
    dirty_ = true;
    return true;
}

void NineSliceSprite::setPreferredSize(float width, float height) {
    preferred_ = Size{std::max(0.0f, width), std::max(0.0f, height)};
    hasPreferred_ = true;
    setContentSizeAndLayout(preferred_.width, preferred_.height);
}

void NineSliceSprite::setContentSizeAndLayout(float width, float height) {
    Node::setContentSize(width, height);
    dirty_ = true;
}

void NineSliceSprite::setColor(Color3B color) {
    color_ = color;
    for (Sprite* p : pieces_) {
        if (p) p->setColor(color);
    }
}

void NineSliceSprite::setOpacity(uint8_t opacity) {
    opacity_ = opacity;
    for (Sprite* p : pieces_) {
        if (p) p->setOpacity(opacity);
    }
}

void NineSliceSprite::setAliasTexParameters() {
    alias_ = true;
    if (batch_ && batch_->getTexture()) batch_->getTexture()->setFilter(kGlNearest);
}

void NineSliceSprite::updatePositions() {
    for (Sprite* p : pieces_) {
        // Returns with dirty_ still set, so the layout is tried again once the pieces exist.
        if (!p) return;
    }
    dirty_ = false;
    ++g_positionPasses;
    const Size size = getContentSize();
    const Size bl = sourceSizes_[kBottomLeft], tl = sourceSizes_[kTopLeft], tr = sourceSizes_[kTopRight];
    const Size centre = sourceSizes_[kCentre];
    // What the corners leave over: width 200 with corners of 34 and 32 leaves 134, so a centre of
    // 34 is scaled by about 3.94. When the corners alone are too wide, this is 0 and the middle
    // column collapses.
    const float sizableW = std::max(0.0f, size.width - tl.width - tr.width);
    const float sizableH = std::max(0.0f, size.height - tl.height - bl.height);
    const float hscale = centre.width > 0 ? sizableW / centre.width : 0;
    const float vscale = centre.height > 0 ? sizableH / centre.height : 0;
    const float left = bl.width, bottom = bl.height;
    // Positions of the bottom-left corners, matching the (0, 0) anchor of the pieces and their
    // bottom-first order.
    const Vec2 at[9] = {{0, 0},
                        {left, 0},
                        {left + sizableW, 0},
                        {0, bottom},
                        {left, bottom},
                        {left + sizableW, bottom},
                        {0, bottom + sizableH},
                        {left, bottom + sizableH},
                        {left + sizableW, bottom + sizableH}};
    for (int i = 0; i < 9; ++i) {
        Sprite* p = pieces_[i];
        p->setPosition(at[i].x, at[i].y);
        // Pieces are drawn in points: their pixels shrink by the frame scale.
        const Size own = p->getContentSize();
        // Brings the piece from its own size to its source size before stretching: 34 against 17
        // gives 0.5.
        const float unitX = own.width > 0 ? sourceSizes_[i].width / own.width : 1;
        const float unitY = own.height > 0 ? sourceSizes_[i].height / own.height : 1;
        // Corners keep their size, edges stretch along one axis and the centre along both.
        const bool stretchX = i == kBottom || i == kCentre || i == kTop;
        const bool stretchY = i == kLeft || i == kCentre || i == kRight;
        p->setScale(unitX * (stretchX ? hscale : 1), unitY * (stretchY ? vscale : 1));
    }
}

void NineSliceSprite::visit(const Mat4& parentTransform) {
    // Laying out here lets many size changes between two visits cost one pass, and it must precede
    // the drawing of the children.
    updatePositionsIfDirty();
    Node::visit(parentTransform);
}

}  // namespace eng
