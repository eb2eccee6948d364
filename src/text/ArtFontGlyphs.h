#pragma once
// Glyph pictures of an art font: a packed sprite file whose animations are
// named by a common prefix and the character; an animation's first frame is
// the glyph's picture. Quads of a glyph cut from the file's first texture, so
// a glyph whose picture lies on another texture counts as missing.
#include <string>

#include "eng/DrawTypes.h"
#include "resource/obj/ResObj.h"
#include "sprite/CCResCsprite.h"

struct ArtGlyph {
    eng::Rect rect;  // in texture pixels from the top-left
    int width = 0, height = 0;
};

// The picture of glyph name, or false when the font has no usable picture
// for it (a picture off the first texture logs one level-3 line).
bool FindArtGlyph(CCResCsprite* font, const std::string& name, ArtGlyph* glyph);

// Tells its owner (which keeps the loader, so it outlives the call) that the
// art font loaded; a failed load tells nothing.
template <class Owner>
class ArtFontListener final : public ResObj::Listner {
public:
    explicit ArtFontListener(Owner* owner) : owner_(owner) {}
    void OnPreparedCompleted(ResObj* obj) override {
        auto* font = static_cast<CCResCsprite*>(obj);
        if (font && font->IsOk()) owner_->onFontLoaded(font);
    }
    void Free() override { delete this; }

private:
    Owner* owner_;
};
