/*
 * Turns a list of glyph names into textured quads and queues them for drawing. Names are kept even
 * while no font is held, so content can be added before a load finishes and is measured when
 * useFont brings the font. Changes to names, font, spacing or alignment mark the quads dirty and
 * update the content size at once if there is a font; the quads themselves wait for the next read
 * or draw. draw transforms a copy, so the quads given out by getQuadPtr stay in node space.
 */
#include "text/CCLabelArtFont.h"

#include <GLES2/gl2.h>

#include "eng/RenderSink.h"
#include "eng/ShaderCache.h"
#include "eng/Texture2D.h"
#include "sprite/CCResCsprite.h"
#include "sprite/CCResCspriteLoader.h"
#include "text/ArtFontGlyphs.h"
#include "text/QuadTransform.h"

namespace {

constexpr size_t kMaxPrefix = 256;

}  // namespace

CCLabelArtFont::CCLabelArtFont() = default;

CCLabelArtFont* CCLabelArtFont::create() {
    auto* label = new CCLabelArtFont();
    label->initWithTexture(nullptr, eng::Rect{});
    // The label's blend draws straight-alpha pictures over what lies below.
    label->setBlendFunc(eng::BlendFunc{GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA});
    label->autorelease();
    return label;
}

// The result of the init is not passed on: an empty path still gives a label, one without a font.
CCLabelArtFont* CCLabelArtFont::createWithSpriteFile(const std::string& path) {
    CCLabelArtFont* label = create();
    label->initWithSpriteFile(path);
    return label;
}

CCLabelArtFont::~CCLabelArtFont() {
    loader_.reset();
    if (font_) font_->release();
}

bool CCLabelArtFont::initWithSpriteFile(const std::string& path) {
    // An empty path leaves an earlier load running.
    if (path.empty()) return false;
    // Assignment alone would construct the new loader while the old one still exists; the reset
    // ends the old one first.
    loader_.reset();
    loader_ = std::make_unique<CCResCspriteLoader>(path, new ArtFontListener<CCLabelArtFont>(this), kLoadPriority);
    return true;
}

// Null drops the font, after which the next rebuild yields no quads.
void CCLabelArtFont::useFont(CCResCsprite* font) {
    if (font == font_) return;
    if (font) font->retain();
    if (font_) font_->release();
    font_ = font;
    setTexture(font_ ? font_->GetFirstTexture2D() : nullptr);
    verticesDirty_ = countDirty_ = true;
    updateContentSize();
}

void CCLabelArtFont::AddContent(const std::string& name) {
    names_.push_back(name);
    verticesDirty_ = countDirty_ = true;
    updateContentSize();
}

// Text "12" with prefix "n" appends "n1" and "n2". A character of several UTF-8 bytes gives one
// name per byte.
void CCLabelArtFont::AddContent(const char* text, const char* prefix) {
    if (!text || !prefix) return;
    const std::string head(prefix);
    // The longest accepted prefix is 255 bytes; with a longer one nothing is added.
    if (head.size() >= kMaxPrefix) return;
    for (const char* c = text; *c; ++c) names_.push_back(head + *c);
    verticesDirty_ = countDirty_ = true;
    updateContentSize();
}

void CCLabelArtFont::SetHorzSpace(int space) {
    if (space == space_) return;
    space_ = space;
    verticesDirty_ = true;
    updateContentSize();
}

void CCLabelArtFont::SetAlignType(int type) {
    if (type < kAlignTop || type > kAlignBottom || type == align_) return;
    align_ = type;
    verticesDirty_ = true;
    updateContentSize();
}

// The y of a glyph's top edge. For height 30 it is 0, 15 or 30, which puts the bottom edge at -30,
// -15 or 0.
int CCLabelArtFont::GetTop(int alignType, int height) {
    switch (alignType) {
        case kAlignTop: return 0;
        case kAlignCentre: return height / 2;
        default: return height;
    }
}

void CCLabelArtFont::updateContentSize() {
    if (!font_) return;
    int width = 0, height = 0;
    ArtGlyph glyph;
    for (const std::string& name : names_) {
        // A name the font does not have takes no width here and gets no quad in rebuildIfNeeded,
        // so the size and the quads agree.
        if (!FindArtGlyph(font_, name, &glyph)) continue;
        // The space follows the last glyph too: widths 20 and 30 with space 4 give 58.
        width += glyph.width + space_;
        height = std::max(height, glyph.height);
    }
    setContentSize(static_cast<float>(width), static_cast<float>(height));
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    // The lower left corner of the box: for 58 x 40 it is (-29, -40), (-29, -20) or (-29, 0).
    contentOffset_ = align_ == kAlignTop      ? eng::Vec2{-w / 2, -h}
                     : align_ == kAlignCentre ? eng::Vec2{-w / 2, -h / 2}
                                              : eng::Vec2{-w / 2, 0};
}

void CCLabelArtFont::rebuildIfNeeded() {
    // The colour and opacity live in the quads' corners.
    if (getQuadChanges() != builtColourStamp_) verticesDirty_ = true;
    if (!verticesDirty_) return;
    // Cleared before the font and texture checks, so a label without a texture settles on an empty
    // list until something marks it dirty again, as useFont does.
    verticesDirty_ = false;
    builtColourStamp_ = getQuadChanges();
    quads_.clear();
    eng::Texture2D* texture = font_ ? font_->GetFirstTexture2D() : nullptr;
    if (!texture) return;
    // The whole run must be known before the first quad can be placed, hence two passes.
    std::vector<ArtGlyph> glyphs;
    float run = 0;
    ArtGlyph glyph;
    for (const std::string& name : names_) {
        if (!FindArtGlyph(font_, name, &glyph)) continue;
        glyphs.push_back(glyph);
        run += static_cast<float>(glyph.width + space_);
    }
    const float textureWidth = static_cast<float>(texture->getPixelsWide());
    const float textureHeight = static_cast<float>(texture->getPixelsHigh());
    const eng::Color3B colour = getColor();
    const uint8_t opacity = getOpacity();
    // A run of 58 starts at -29: glyphs of 20 and 30 with space 4 cover -29 to -9 and -5 to 25.
    float x = -run / 2;
    for (const ArtGlyph& g : glyphs) {
        const float top = static_cast<float>(GetTop(align_, g.height));
        const float bottom = top - static_cast<float>(g.height);
        const float left = x, right = x + static_cast<float>(g.width);
        const float u0 = g.rect.x / textureWidth, u1 = (g.rect.x + g.rect.width) / textureWidth;
        const float v0 = g.rect.y / textureHeight, v1 = (g.rect.y + g.rect.height) / textureHeight;
        eng::V3F_C4B_T2F_Quad quad;
        auto set = [&](eng::V3F_C4B_T2F& v, float px, float py, float u, float t) {
            v.x = px, v.y = py, v.z = 0;
            v.r = colour.r, v.g = colour.g, v.b = colour.b, v.a = opacity;
            v.u = u, v.v = t;
        };
        set(quad.tl, left, top, u0, v0);
        set(quad.bl, left, bottom, u0, v1);
        set(quad.tr, right, top, u1, v0);
        set(quad.br, right, bottom, u1, v1);
        quads_.push_back(quad);
        x = right + static_cast<float>(space_);
    }
}

int CCLabelArtFont::getQuadCount() {
    rebuildIfNeeded();
    countDirty_ = false;
    return static_cast<int>(quads_.size());
}

// The pointer holds until the next rebuild, which refills the vector.
const eng::V3F_C4B_T2F_Quad* CCLabelArtFont::getQuadPtr() {
    rebuildIfNeeded();
    return quads_.empty() ? nullptr : quads_.data();
}

eng::Mat4 CCLabelArtFont::quadTransform() const {
    // The node's transform with its anchor offset undone: position, rotation, scale.
    const eng::Vec2 at = getPosition();
    // Read right to left for a point: scale first, then rotation, then the move.
    eng::Mat4 m = eng::Mat4::translation(at.x, at.y);
    if (getRotation() != 0) m = m * eng::Mat4::rotationZ(-getRotation());
    if (getScaleX() != 1 || getScaleY() != 1) m = m * eng::Mat4::scale(getScaleX(), getScaleY());
    return m;
}

eng::Mat4 CCLabelArtFont::placeIn(const eng::Mat4& parent) const {
    if (getRotation() != 0 || getScaleX() != 1 || getScaleY() != 1) return parent * quadTransform();
    const eng::Vec2 at = getPosition();
    eng::Mat4 m = parent;
    // Adds x times the first column and y times the second to the translation column. A parent
    // scaling by 2 and moved by 10 puts a label at x = 5 at 20.
    for (int row = 0; row < 4; ++row) m.m[12 + row] += parent.m[row] * at.x + parent.m[4 + row] * at.y;
    return m;
}

void CCLabelArtFont::draw(const eng::Mat4& transform) {
    eng::RenderSink* sink = eng::RenderSink::current();
    rebuildIfNeeded();
    if (!sink || quads_.empty() || !getTexture()) return;
    eng::GLProgram* program = eng::ShaderCache::shared().programForKey(eng::kShaderPositionTextureColorNMVP);
    if (!program) return;
    // transform holds the anchor offset; the quads are placed without it.
    const eng::Vec2 anchor = getAnchorPoint();
    const eng::Size size = getContentSize();
    const eng::Mat4 place = transform * eng::Mat4::translation(anchor.x * size.width, anchor.y * size.height);
    // The sink gets the address of queued_, which points into clipQuads_, so both are members and
    // not locals of this call.
    clipQuads_.resize(quads_.size());
    for (size_t i = 0; i < quads_.size(); ++i) {
        TransformQuad(place, quads_[i], &clipQuads_[i]);
    }
    queued_ = eng::QuadDraw{};
    queued_.quads = clipQuads_.data();
    queued_.quadCount = static_cast<int>(clipQuads_.size());
    queued_.texture = getTexture();
    queued_.program = program;
    queued_.blend = getBlendFunc();
    sink->queueQuads(&queued_);
}
