#pragma once
// A floating text of art-font glyphs (damage numbers): it loads its art font,
// places its glyphs centred on a position, attaches itself to a target node and
// plays an action there. It keeps itself and its target alive until the load
// ends, so a text nobody holds still appears; one timed out or removed before
// the font loads never appears and goes.
#include <memory>
#include <string>
#include <vector>

#include "eng/SpriteBatchNode.h"

class CCResCsprite;
class CCResCspriteLoader;
class SpecialFontListener;
namespace eng {
class NodeAction;
}

class CCSpriteSpecialFont : public eng::SpriteBatchNode {
public:
    static constexpr int kDefaultSpacing = 10;

    // Where a placed glyph's centre lies, relative to the text's position.
    struct PlacedGlyph {
        float x = 0, y = 0;
        eng::Rect rect;  // its picture in the font's first texture
    };

    // Autoreleased.
    static CCSpriteSpecialFont* create();
    ~CCSpriteSpecialFont() override;
    const char* ScriptTypeName() const override { return "CCSpriteSpecialFont"; }

    void AddContent(const std::string& name);
    // One glyph per byte of text, named prefix + the byte; nothing for a null
    // argument or a prefix of 256 bytes or more.
    void AddContent(const char* text, const char* prefix);
    // 0 rows share their tops, 1 their centres, 2 their bottoms; other values are ignored.
    void SetVerticalAlign(int align);
    int GetVerticalAlign() const { return valign_; }
    // Only the first call counts: loads the art font and, once it is in, shows
    // the text at (x, y) in target and runs action (may be null) on it.
    void RegisterTo(eng::Node* target, const std::string& path, float x, float y, eng::NodeAction* action);
    // From now on the text goes instead of appearing when its font loads.
    void OnTimeOut();
    bool IsTimedOut() const { return timedOut_; }
    bool IsPlaced() const { return placed_; }
    bool IsLoadPending() const { return loader_ != nullptr && !finished_; }
    const std::vector<PlacedGlyph>& placedGlyphs() const { return placedGlyphs_; }
    // Also cancels a pending load.
    void removeFromParent() override;

    // Places the glyphs of font (tests call it directly).
    void PlaceGlyphs(CCResCsprite* font);
    void onFontLoaded(CCResCsprite* font);
    // The load ended or was cancelled: the references RegisterTo took go.
    void onLoadFinished();
    void forgetListener() { listener_ = nullptr; }

private:
    CCSpriteSpecialFont() = default;

    std::vector<std::string> names_;
    std::vector<PlacedGlyph> placedGlyphs_;
    int spacing_ = kDefaultSpacing;
    int valign_ = 0;
    int runningWidth_ = 0, runningHeight_ = 0;
    eng::Node* target_ = nullptr;        // retained until the load ends
    eng::NodeAction* action_ = nullptr;  // retained until run or the text goes
    std::string path_;
    float x_ = 0, y_ = 0;
    std::unique_ptr<CCResCspriteLoader> loader_;
    SpecialFontListener* listener_ = nullptr;  // until the load tells or frees it
    int64_t requestId_ = -1;
    bool registered_ = false;
    bool timedOut_ = false;
    bool placed_ = false;
    bool finished_ = false;
};
