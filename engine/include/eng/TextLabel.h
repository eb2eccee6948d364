#pragma once
// The engine's ordinary text label: a string rasterised by the font library
// into one texture (white, the coverage as alpha), drawn as a sprite tinted by
// the fill colour. The content size is the texture's. The outline and the
// shadow redraw the texture with the stroke and shadow programs.
#include <string>

#include "eng/Sprite.h"

namespace eng {

class TextLabel : public Sprite {
public:
    // Autoreleased; size in pixels; weight 600 or more draws bold.
    static TextLabel* create(const std::string& text, const std::string& font, float size, int weight = 400);
    const char* ScriptTypeName() const override { return "TextLabel"; }

    void setString(const std::string& text);
    const std::string& getString() const { return text_; }
    void setFontName(const std::string& font);
    const std::string& getFontName() const { return font_; }
    void setFontSize(float size);
    float getFontSize() const { return size_; }
    void setWeight(int weight);
    int getWeight() const { return weight_; }
    // 0 left, 1 centre, 2 right: how lines of different widths line up.
    void setHorizontalAlignment(int alignment);
    int getHorizontalAlignment() const { return hAlign_; }
    // Kept for callers that report it; a label is as tall as its lines.
    void setVerticalAlignment(int alignment) { vAlign_ = alignment; }
    int getVerticalAlignment() const { return vAlign_; }

    // The colours are kept and reported; the programs draw them black.
    void enableStroke(Color3B color, float size);
    void disableStroke() { stroke_ = false; }
    bool isStrokeEnabled() const { return stroke_; }
    Color3B getStrokeColor() const { return strokeColor_; }
    float getStrokeSize() const { return strokeSize_; }
    void enableShadow(Color3B color, float size, float opacity);
    void disableShadow() { shadow_ = false; }
    bool isShadowEnabled() const { return shadow_; }
    Color3B getShadowColor() const { return shadowColor_; }
    float getShadowSize() const { return shadowSize_; }
    float getShadowOpacity() const { return shadowOpacity_; }

    void draw(const Mat4& transform) override;

private:
    TextLabel() = default;
    void rebuild();
    void queueEffect(const char* programKey, const char* widthName, const char* heightName, int slot);

    std::string text_, font_;
    float size_ = 0;
    int weight_ = 400;
    int hAlign_ = 0, vAlign_ = 0;
    bool stroke_ = false, shadow_ = false;
    Color3B strokeColor_, shadowColor_;
    float strokeSize_ = 1, shadowSize_ = 1, shadowOpacity_ = 1;
    V3F_C4B_T2F_Quad effectQuads_[2];
    QuadDraw effectDraws_[2];
};

}  // namespace eng
