#pragma once
// What a label effect (shadow, outline) needs from the label it decorates:
// the glyph quads it draws, a revision that moves whenever they change, the
// node they are in, and the glyph texture they cut from.
#include <cstdint>

#include "eng/DrawTypes.h"

namespace eng {
class Node;
class Texture2D;
}  // namespace eng

class IEffectLabelTarget {
public:
    virtual ~IEffectLabelTarget() = default;
    virtual int GetGlyphQuadCount() const = 0;
    virtual const eng::V3F_C4B_T2F_Quad* GetGlyphQuads() const = 0;
    virtual uint32_t GetQuadRevision() const = 0;
    virtual eng::Node* GetGlyphNode() = 0;
    virtual eng::Texture2D* GetGlyphTexture() = 0;
    virtual bool IsIgnoreAnchorPointForPosition() const = 0;
};
