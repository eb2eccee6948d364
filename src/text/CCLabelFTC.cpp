/*
 * Draws a string as quads cut from a shared glyph atlas, or hands it whole to a child text label
 * when the atlas cannot serve it. show chooses: it converts the text to UTF-16, has ensureGlyphs
 * render what is missing, then builds quads or fills the fallback, and clears the other of the
 * two. setString runs show at once, while changes of font name or size wait for the next visit.
 * Effects read the quads through the IEffectLabelTarget methods, and quadRevision_ rises when the
 * quads are built or dropped.
 */
#include "text/CCLabelFTC.h"

#include <GLES2/gl2.h>

#include <cmath>

#include "anim/LabelEffects.h"
#include "eng/GLView.h"
#include "eng/TextLabel.h"
#include "eng/Texture2D.h"
#include "eng/Utf8.h"
#include "render/ShaderRegistry.h"
#include "text/CCFontCache.h"
#include "text/QuadTransform.h"

namespace {

// Glyphs are rendered bold, so thin fonts stay legible when scaled down.
constexpr int kGlyphWeight = 700;
constexpr int kFallbackWeight = 400;

bool NeedsFallback(const std::u16string& codes) {
    for (char16_t code : codes) {
        // A character above U+FFFF arrives as two surrogates, while the atlas is looked up by a
        // single char16_t. A line break is refused because buildQuads lays one row only.
        if (code == u'\n' || (code >= 0xD800 && code <= 0xDFFF)) return true;
    }
    return false;
}

// Encodes one code unit in one to three bytes: U+00E9 becomes C3 A9 and U+20AC becomes E2 82 AC.
// Surrogates must not get here, as half a pair has no valid UTF-8 form; NeedsFallback keeps them
// out.
std::string ToUtf8(char16_t code) {
    std::string out;
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code >> 6)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xE0 | (code >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
    return out;
}

}  // namespace

CCLabelFTC::CCLabelFTC() = default;

CCLabelFTC* CCLabelFTC::create(const std::string& text, const std::string& fontName, float fontSize) {
    auto* label = new CCLabelFTC();
    label->fontName_ = fontName;
    label->fontSize_ = fontSize;
    label->text_ = text;
    // Called directly because setString returns early when the text is equal, which an empty text
    // would be on a new label.
    label->show();
    label->autorelease();
    return label;
}

CCLabelFTC::~CCLabelFTC() {
    // This is the label's own reference, taken in useFallback beside the one addChild takes.
    if (fallback_) fallback_->release();
    if (atlas_) atlas_->release();
}

const std::string& CCLabelFTC::getString() const {
    return text_;
}

void CCLabelFTC::setString(const std::string& text) {
    if (text == text_) return;
    text_ = text;
    show();
    // Effects enabled while the text was empty were only recorded; they start now that there is
    // something to draw.
    startPendingEffects();
}

void CCLabelFTC::show() {
    const std::u16string codes = eng::Utf8ToUtf16(text_);
    // The cheap test comes first, so a string bound for the fallback puts no glyphs into the
    // shared atlas.
    if (!NeedsFallback(codes) && ensureGlyphs(codes)) {
        dropFallback();
        buildQuads(codes);
    } else {
        useFallback();
    }
    empty_ = text_.empty();
}

bool CCLabelFTC::ensureGlyphs(const std::u16string& codes) {
    // The fraction is cut off: sizes 18.2 and 18.7 both use the atlas for 18.
    const int atlasSize = static_cast<int>(fontSize_);
    // The atlas of the same font, size and GL context is the one the manager holds.
    if (!atlas_ || atlasFont_ != fontName_ || atlasSize_ != atlasSize ||
        atlas_->contextSerial() != eng::GLView::contextSerial()) {
        CCFontCache* atlas = CCFontCacheManager::SharedFontCacheManager()->GetFontCache(fontName_, atlasSize);
        // The manager may return the atlas already held, so the new reference is taken before the
        // old one is released.
        if (atlas) atlas->retain();
        if (atlas_) atlas_->release();
        atlas_ = atlas;
        atlasFont_ = fontName_;
        atlasSize_ = atlasSize;
    }
    // Without an atlas only the empty string can be shown as quads, since it needs no glyph.
    if (!atlas_) return codes.empty();
    bool added = false, fits = true;
    for (char16_t code : codes) {
        if (atlas_->IsCache(code)) continue;
        // At the atlas's own size, so labels sharing it share identical glyphs.
        eng::TextLabel* glyph = eng::TextLabel::create(ToUtf8(code), fontName_, static_cast<float>(atlasSize),
                                                       kGlyphWeight);
        // One glyph that does not fit sends the whole string to the fallback; glyphs added before
        // it stay in the atlas.
        if (!atlas_->FillToTexture(code, glyph, nullptr)) {
            fits = false;
            break;
        }
        added = true;
    }
    // One refresh covers the whole string. It also runs after a failed glyph, because earlier ones
    // may have been added.
    if (added) atlas_->RefreshTexture();
    return fits;
}

void CCLabelFTC::buildQuads(const std::u16string& codes) {
    glyphQuads_.clear();
    if (glyphQuads_.capacity() < 24) glyphQuads_.reserve(24);
    float pen = 0, height = 0;
    const float scale = 1.0f / CCFontCache::kSize;
    for (char16_t code : codes) {
        // The entry is dereferenced unchecked, so ensureGlyphs must have returned true for these
        // same codes. For an empty string atlas_ may be null, but the loop never reaches it.
        const CCFontCache::FontInfo& info = *atlas_->FindFontInfo(code);
        const float x = static_cast<float>(info.x), y = static_cast<float>(info.y);
        const float w = static_cast<float>(info.width), h = static_cast<float>(info.height);
        eng::V3F_C4B_T2F_Quad quad;
        // A glyph lies in one colour channel of the atlas, and the vertex colour says which:
        // channel 2 gives (0, 255, 0). The text colour therefore travels separately, as a uniform
        // set in draw.
        const uint8_t r = info.channel == 1 ? 255 : 0, g = info.channel == 2 ? 255 : 0,
                      b = info.channel == 3 ? 255 : 0;
        const float left = x * scale, right = (x + w) * scale;
        // info.y counts down from the atlas's upper edge while v counts up, so the glyph's top
        // gets the larger v.
        const float top = 1 - y * scale, bottom = 1 - (y + h) * scale;
        auto set = [&](eng::V3F_C4B_T2F& v, float px, float py, float u, float tv) {
            v.x = px, v.y = py, v.z = 0;
            v.r = r, v.g = g, v.b = b, v.a = 255;
            v.u = u, v.v = tv;
        };
        set(quad.tl, pen, h, left, top);
        set(quad.bl, pen, 0, left, bottom);
        set(quad.tr, pen + w, h, right, top);
        set(quad.br, pen + w, 0, right, bottom);
        glyphQuads_.push_back(quad);
        // Glyphs adjoin without a gap: widths 10 and 12 cover 0 to 10 and 10 to 22, for a content
        // width of 22.
        pen += w;
        height = std::max(height, h);
    }
    inAtlas_ = true;
    setContentSize(pen, height);
    ++quadRevision_;
}

void CCLabelFTC::useFallback() {
    // A new child receives every kept setting. An existing one needs only font and text, since the
    // other setters forward their changes as they happen.
    if (!fallback_) {
        fallback_ = eng::TextLabel::create(text_, fontName_, fontSize_, kFallbackWeight);
        fallback_->retain();
        fallback_->setAnchorPoint(0, 0);
        fallback_->setPosition(0, 0);
        fallback_->setHorizontalAlignment(hAlign_);
        fallback_->setVerticalAlignment(vAlign_);
        fallback_->setColor(fillColour_);
        fallback_->setOpacity(opacity_);
        if (shadow_.enabled) fallback_->enableShadow(shadow_.colour, shadow_.size, shadow_.opacity);
        if (stroke_.enabled) fallback_->enableStroke(stroke_.colour, stroke_.size);
        addChild(fallback_);
    } else {
        fallback_->setFontName(fontName_);
        fallback_->setFontSize(fontSize_);
        fallback_->setString(text_);
    }
    // Only the loss of atlas quads counts as a change; new text within the fallback leaves the
    // revision alone.
    if (inAtlas_ || !glyphQuads_.empty()) ++quadRevision_;
    inAtlas_ = false;
    glyphQuads_.clear();
    const eng::Size size = fallback_->getContentSize();
    setContentSize(size.width, size.height);
}

void CCLabelFTC::dropFallback() {
    if (!fallback_) return;
    removeChild(fallback_);
    fallback_->release();
    // Null tells the setters to stop forwarding and the getters to answer from the label's own
    // fields.
    fallback_ = nullptr;
}

const std::string& CCLabelFTC::getFontName() const {
    return fallback_ ? fallback_->getFontName() : fontName_;
}

float CCLabelFTC::getFontSize() const {
    return fallback_ ? fallback_->getFontSize() : fontSize_;
}

int CCLabelFTC::getHorizontalAlignment() const {
    return fallback_ ? fallback_->getHorizontalAlignment() : hAlign_;
}

void CCLabelFTC::setFontName(const std::string& name, bool update) {
    fontName_ = name;
    if (fallback_) fallback_->setFontName(name);
    // Deferred to visit, so setting both name and size costs one rebuild. Without update the name
    // is still kept, and the next show uses it.
    if (update && !text_.empty()) needsRebuild_ = true;
}

void CCLabelFTC::setFontSize(float size, bool update) {
    fontSize_ = size;
    if (fallback_) fallback_->setFontSize(size);
    if (update && !text_.empty()) needsRebuild_ = true;
}

void CCLabelFTC::setFontFillColor(eng::Color3B colour) {
    // The quads need no rebuild, as draw reads the colour afresh.
    fillColour_ = colour;
    if (fallback_) fallback_->setColor(colour);
}

void CCLabelFTC::setHorizontalAlignment(int alignment) {
    hAlign_ = alignment;
    if (fallback_) {
        fallback_->setHorizontalAlignment(alignment);
        const eng::Size size = fallback_->getContentSize();
        setContentSize(size.width, size.height);
    } else {
        // The glyphs are placed again (on one row, as before).
        ++quadRevision_;
    }
}

void CCLabelFTC::setVerticalAlignment(int alignment) {
    vAlign_ = alignment;
    if (fallback_) {
        fallback_->setVerticalAlignment(alignment);
    } else {
        ++quadRevision_;
    }
}

void CCLabelFTC::setOpacity(uint8_t opacity) {
    opacity_ = opacity;
    if (fallback_) fallback_->setOpacity(opacity);
}

// Null while the fallback shows, because the count is then 0.
const eng::V3F_C4B_T2F_Quad* CCLabelFTC::GetGlyphQuads() const {
    return GetGlyphQuadCount() > 0 ? glyphQuads_.data() : nullptr;
}

eng::Texture2D* CCLabelFTC::GetGlyphTexture() {
    return inAtlas_ && !glyphQuads_.empty() && atlas_ ? atlas_->getTexture() : nullptr;
}

void CCLabelFTC::visit(const eng::Mat4& parentTransform) {
    if (needsRebuild_) {
        needsRebuild_ = false;
        // Must precede the base visit, so the new quads or the fallback child are in place for
        // this same pass.
        show();
    }
    eng::Node::visit(parentTransform);
}

void CCLabelFTC::draw(const eng::Mat4& transform) {
    eng::RenderSink* sink = eng::RenderSink::current();
    // In fallback mode there is nothing to queue here; the child is visited as a node of its own.
    if (!sink || !inAtlas_ || glyphQuads_.empty() || !atlas_) return;
    eng::GLProgram* program = ShaderRegistry::programForKey("ShaderChannelRenderAlpha");
    if (!program) return;
    clipQuads_.resize(glyphQuads_.size());
    // glyphQuads_ stays in label space, where the effects read it.
    for (size_t i = 0; i < glyphQuads_.size(); ++i) TransformQuad(transform, glyphQuads_[i], &clipQuads_[i]);
    queued_ = eng::QuadDraw{};
    queued_.quads = clipQuads_.data();
    queued_.quadCount = static_cast<int>(clipQuads_.size());
    queued_.texture = atlas_->getTexture();
    queued_.program = program;
    // The program gives straight alpha.
    queued_.blend = eng::BlendFunc{GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
    queued_.colorUniformName = "u_color";
    queued_.colorUniform[0] = fillColour_.r / 255.0f;
    queued_.colorUniform[1] = fillColour_.g / 255.0f;
    queued_.colorUniform[2] = fillColour_.b / 255.0f;
    queued_.colorUniform[3] = 1.0f;
    sink->queueQuads(&queued_);
}

void CCLabelFTC::enableShadow(eng::Color3B colour, float size, float opacity, bool update) {
    // Compared before the fields are overwritten below, or every call would look unchanged.
    const bool unchanged = shadow_.enabled && shadow_.colour == colour && shadow_.size == size &&
                           shadow_.opacity == opacity;
    shadow_.enabled = true;
    shadow_.colour = colour;
    shadow_.size = size;
    shadow_.opacity = opacity;
    if (fallback_) fallback_->enableShadow(colour, size, opacity);
    // With empty text the setting is only kept, and startPendingEffects picks it up from
    // setString. Equal settings restart the action only when update is true.
    if (text_.empty() || (unchanged && !update)) return;
    restartEffect(LabelEffects::kShadowActionTag, true);
}

void CCLabelFTC::enableStroke(eng::Color3B colour, float size, bool update) {
    const bool unchanged = stroke_.enabled && stroke_.colour == colour && stroke_.size == size;
    stroke_.enabled = true;
    stroke_.colour = colour;
    stroke_.size = size;
    if (fallback_) fallback_->enableStroke(colour, size);
    if (text_.empty() || (unchanged && !update)) return;
    restartEffect(LabelEffects::kStrokeActionTag, false);
}

void CCLabelFTC::disableShadow() {
    // Clearing the flag keeps startPendingEffects from starting the shadow again. Colour, size and
    // opacity remain for setShadowEnable.
    shadow_.enabled = false;
    if (fallback_) fallback_->disableShadow();
    stopEffect(LabelEffects::kShadowActionTag);
}

void CCLabelFTC::disableStroke() {
    stroke_.enabled = false;
    if (fallback_) fallback_->disableStroke();
    stopEffect(LabelEffects::kStrokeActionTag);
}

void CCLabelFTC::setShadowEnable(bool enable) {
    if (enable) {
        // Uses the last values given, or the defaults of Effect if there were none; update is
        // true, so a running shadow is restarted.
        enableShadow(shadow_.colour, shadow_.size, shadow_.opacity, true);
    } else {
        disableShadow();
    }
}

void CCLabelFTC::setStrokeEnable(bool enable) {
    if (enable) {
        enableStroke(stroke_.colour, stroke_.size, true);
    } else {
        disableStroke();
    }
}
