/*
 * Renders a string to a white bitmap whose alpha is the glyph coverage, wraps it in a texture and
 * shows it as a sprite. Setters that affect the bitmap go through rebuild, while the stroke and
 * shadow switches only matter in draw, which reuses the same texture. With an effect on, draw
 * queues shader quads in place of the plain sprite.
 */
#include "eng/TextLabel.h"

#include <vector>

#include "eng/FontLibrary.h"
#include "eng/ShaderCache.h"
#include "eng/Texture2D.h"

namespace eng {

TextLabel* TextLabel::create(const std::string& text, const std::string& font, float size, int weight) {
    TextLabel* label = new TextLabel();
    label->text_ = text;
    label->font_ = font;
    label->size_ = size;
    label->weight_ = weight;
    label->initWithTexture(nullptr, Rect{});
    label->rebuild();
    label->autorelease();
    return label;
}

void TextLabel::rebuild() {
    TextBitmap bitmap;
    FontLibrary::shared().render(text_, font_, size_, weight_, hAlign_, &bitmap);
    Texture2D* texture = nullptr;
    if (bitmap.width > 0 && bitmap.height > 0) {
        // Colour stays 255 and only alpha varies: coverage 200 gives 255, 255, 255, 200.
        // createWithData reads width * height * 4 bytes, so coverage needs one entry per pixel.
        std::vector<uint8_t> rgba(bitmap.coverage.size() * 4, 255);
        for (size_t i = 0; i < bitmap.coverage.size(); ++i) rgba[i * 4 + 3] = bitmap.coverage[i];
        texture = Texture2D::createWithData(rgba.data(), bitmap.width, bitmap.height, "TextLabel");
    }
    // Set even when null, so that emptied text or a failed upload does not leave the previous
    // string on show.
    setTexture(texture);
    if (texture) {
        setTextureRect(Rect{0, 0, static_cast<float>(bitmap.width), static_cast<float>(bitmap.height)});
    } else {
        setTextureRect(Rect{});
    }
}

void TextLabel::setString(const std::string& text) {
    if (text == text_) return;
    text_ = text;
    rebuild();
}

void TextLabel::setFontName(const std::string& font) {
    if (font == font_) return;
    font_ = font;
    rebuild();
}

void TextLabel::setFontSize(float size) {
    if (size == size_) return;
    size_ = size;
    rebuild();
}

void TextLabel::setWeight(int weight) {
    if (weight == weight_) return;
    weight_ = weight;
    rebuild();
}

void TextLabel::setHorizontalAlignment(int alignment) {
    if (alignment == hAlign_) return;
    hAlign_ = alignment;
    rebuild();
}

void TextLabel::enableStroke(Color3B color, float size) {
    stroke_ = true;
    strokeColor_ = color;
    strokeSize_ = size;
}

void TextLabel::enableShadow(Color3B color, float size, float opacity) {
    shadow_ = true;
    shadowColor_ = color;
    shadowSize_ = size;
    shadowOpacity_ = opacity;
}

void TextLabel::queueEffect(const char* programKey, const char* widthName, const char* heightName, int slot) {
    Texture2D* texture = getTexture();
    GLProgram* program = ShaderCache::shared().programForKey(programKey);
    RenderSink* sink = RenderSink::current();
    if (!program || !sink) return;
    // The draw and its quad live in the label, one slot per effect: the sink is handed pointers,
    // and in a shared slot the stroke would overwrite the shadow.
    QuadDraw& draw = effectDraws_[slot];
    draw = QuadDraw{};
    draw.quads = &effectQuads_[slot];
    draw.quadCount = 1;
    draw.texture = texture;
    draw.program = program;
    draw.blend = getBlendFunc();
    // The programs sample their neighbours one texel away.
    draw.floatUniformCount = 2;
    draw.floatUniformNames[0] = widthName;
    draw.floatUniformNames[1] = heightName;
    // A texture 128 pixels wide gives a step of 1/128 = 0.0078125. The texture must not be null
    // here, which draw checks before it calls.
    draw.floatUniformValues[0] = 1.0f / static_cast<float>(texture->getPixelsWide());
    draw.floatUniformValues[1] = 1.0f / static_cast<float>(texture->getPixelsHigh());
    sink->queueQuads(&draw);
}

void TextLabel::draw(const Mat4& transform) {
    if (!getTexture()) return;
    if (!stroke_ && !shadow_) {
        Sprite::draw(transform);
        return;
    }
    if (shadow_) {
        // The quad is filled first because queueEffect passes it on by pointer.
        transformQuad(transform, &effectQuads_[0]);
        queueEffect(kShaderSpriteShadow, "shadow_width", "shadow_height", 0);
    }
    if (stroke_) {
        transformQuad(transform, &effectQuads_[1]);
        queueEffect(kShaderSpriteStroke, "stroke_width", "stroke_height", 1);
    }
}

}  // namespace eng
