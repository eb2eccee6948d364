/*
 * Looks up a glyph by animation name and gives its first frame's rectangle and rounded size; glyph
 * is meaningful only when the result is true.
 */
#include "text/ArtFontGlyphs.h"

#include <cmath>
#include <set>

#include "diag/Log.h"
#include "eng/FrameAnimation.h"
#include "eng/SpriteFrame.h"
#include "sprite/CCResCsprite.h"

bool FindArtGlyph(CCResCsprite* font, const std::string& name, ArtGlyph* glyph) {
    if (!font) return false;
    eng::FrameAnimation* animation = font->GetAnimationByName(name);
    if (!animation || animation->getFrames().empty()) return false;
    eng::SpriteFrame* frame = animation->getFrames().front().spriteFrame;
    if (!frame) return false;
    if (frame->getTexture() != font->GetFirstTexture2D()) {
        // Each font and glyph pair is logged once; the newline keeps the two names apart in the
        // key.
        static std::set<std::string> reported;
        if (reported.insert(font->GetName() + "\n" + name).second)
            CCLog(3, "art font %s: glyph %s is not on the first texture and is skipped", font->GetName().c_str(),
              name.c_str());
        return false;
    }
    eng::Rect rect = frame->getRect();
    // A negative size is turned round over the same area: x 40 with width -10 becomes x 30 with
    // width 10.
    if (rect.width < 0) rect.x += rect.width, rect.width = -rect.width;
    if (rect.height < 0) rect.y += rect.height, rect.height = -rect.height;
    glyph->rect = rect;
    glyph->width = static_cast<int>(std::lround(rect.width));
    glyph->height = static_cast<int>(std::lround(rect.height));
    return glyph->width > 0 && glyph->height > 0;
}
