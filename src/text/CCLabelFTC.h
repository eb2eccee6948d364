#pragma once
// A label drawn from the shared glyph atlas of its (font, size): each glyph is
// rendered once into the atlas and the label is a run of quads cut from it,
// drawn with one render object. A string the atlas cannot hold (a glyph that
// does not fit, a character outside the 16-bit range, a line break) is shown
// whole by an ordinary text label instead, the label's one child.
#include <string>
#include <vector>

#include "anim/IEffectLabelTarget.h"
#include "diag/Pooled.h"
#include "eng/Node.h"
#include "eng/RenderSink.h"

namespace eng {
class TextLabel;
}
class CCFontCache;

class CCLabelFTC : public eng::Node, public IEffectLabelTarget, public Pooled<CCLabelFTC> {
public:
    // Autoreleased.
    static CCLabelFTC* create(const std::string& text, const std::string& fontName, float fontSize);
    ~CCLabelFTC() override;
    const char* ScriptTypeName() const override { return "CCLabelFTC"; }

    void setString(const std::string& text);
    const std::string& getString() const;
    // With update, a non-empty label shows its text in the new font from its next visit.
    void setFontName(const std::string& name, bool update = true);
    void setFontSize(float size, bool update = true);
    const std::string& getFontName() const;
    float getFontSize() const;
    int getFontWeight() const { return 400; }
    void setFontFillColor(eng::Color3B colour);
    eng::Color3B getFontFillColor() const { return fillColour_; }
    // Kept and handed to the fallback label; atlas glyphs sit on one row.
    void setHorizontalAlignment(int alignment);
    int getHorizontalAlignment() const;
    void setVerticalAlignment(int alignment);
    int getVerticalAlignment() const { return vAlign_; }
    // Kept and reported; atlas glyphs take their alpha from the atlas.
    void setOpacity(uint8_t opacity);
    uint8_t getOpacity() const { return opacity_; }
    eng::Size getDimensions() const { return eng::Size{}; }
    void setDimensions(eng::Size) {}

    void enableShadow(eng::Color3B colour, float size, float opacity, bool update = true);
    void disableShadow();
    void setShadowEnable(bool enable);
    bool isShadowEnabled() const { return shadow_.enabled; }
    eng::Color3B getShadowColor() const { return shadow_.colour; }
    float getShadowSize() const { return shadow_.size; }
    float getShadowOpacity() const { return shadow_.opacity; }
    void enableStroke(eng::Color3B colour, float size, bool update = true);
    void disableStroke();
    void setStrokeEnable(bool enable);
    bool isStrokeEnabled() const { return stroke_.enabled; }
    eng::Color3B getStrokeColor() const { return stroke_.colour; }
    float getStrokeSize() const { return stroke_.size; }

    bool isStringEmpty() const { return empty_; }
    // The string is drawn from the atlas (not by the fallback label).
    bool isInAtlas() const { return inAtlas_; }
    eng::TextLabel* getFallbackLabel() const { return fallback_; }

    // IEffectLabelTarget: the glyph quads in the label's space (points, y up).
    int GetGlyphQuadCount() const override { return inAtlas_ ? static_cast<int>(glyphQuads_.size()) : 0; }
    const eng::V3F_C4B_T2F_Quad* GetGlyphQuads() const override;
    uint32_t GetQuadRevision() const override { return quadRevision_; }
    eng::Node* GetGlyphNode() override { return this; }
    eng::Texture2D* GetGlyphTexture() override;
    bool IsIgnoreAnchorPointForPosition() const override { return false; }

    void visit(const eng::Mat4& parentTransform) override;
    void draw(const eng::Mat4& transform) override;

private:
    struct Effect {
        bool enabled = false;
        eng::Color3B colour{0, 26, 93};
        float opacity = 0.5f;
        float size = 1.0f;
    };

    CCLabelFTC();
    void show();
    // True when every glyph of the string is in the atlas (rendering what is missing).
    bool ensureGlyphs(const std::u16string& codes);
    void buildQuads(const std::u16string& codes);
    void useFallback();
    void dropFallback();
    // The shadow or outline action under its tag: replaced, or stopped.
    void restartEffect(int tag, bool shadow);
    void stopEffect(int tag);
    // Runs the enabled effects that are not running (enabled while the text was empty).
    void startPendingEffects();

    std::string text_;
    std::string fontName_;
    float fontSize_ = 0;
    int hAlign_ = 1, vAlign_ = 0;
    Effect shadow_, stroke_;
    eng::Color3B fillColour_;
    uint8_t opacity_ = 255;
    bool inAtlas_ = true;
    bool needsRebuild_ = false;
    bool empty_ = true;
    eng::TextLabel* fallback_ = nullptr;  // retained
    CCFontCache* atlas_ = nullptr;        // retained
    std::string atlasFont_;               // what atlas_ was looked up for
    int atlasSize_ = 0;
    std::vector<eng::V3F_C4B_T2F_Quad> glyphQuads_;
    std::vector<eng::V3F_C4B_T2F_Quad> clipQuads_;
    eng::QuadDraw queued_;
    uint32_t quadRevision_ = 0;
};
