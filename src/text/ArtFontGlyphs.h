#pragma once
// Glyph pictures of an art font: a packed sprite file whose animations are
// named by a common prefix and the character; an animation's first frame is
// the glyph's picture. Quads of a glyph cut from the file's first texture, so
// a glyph whose picture lies on another texture counts as missing.
#include <string>

#include "eng/DrawTypes.h"

class CCResCsprite;
namespace eng {
class Texture2D;
}

struct ArtGlyph {
    eng::Rect rect;  // in texture pixels from the top-left
    int width = 0, height = 0;
};

// The picture of glyph name, or false when the font has no usable picture
// for it (a picture off the first texture logs one level-3 line).
bool FindArtGlyph(CCResCsprite* font, const std::string& name, ArtGlyph* glyph);
