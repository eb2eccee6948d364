/*
 * Loads an art font, lays out one sprite per queued glyph name and hangs the text on its target
 * node. Names and alignment count only if set before the font arrives, since onFontLoaded lays the
 * glyphs out from them. RegisterTo takes the references and starts the load; the listener passes
 * the font on, and its Free leads to onLoadFinished, which gives the references back. Text and
 * listener point at each other, so whichever goes first clears the other's pointer.
 */
#include "text/CCSpriteSpecialFont.h"

#include "diag/Log.h"
#include "eng/NodeAction.h"
#include "eng/Sprite.h"
#include "sprite/CCResCsprite.h"
#include "sprite/CCResCspriteLoader.h"
#include "text/ArtFontGlyphs.h"
#include "text/CCLabelArtFont.h"

// The text holds itself alive while this waits, so the pointer stays good
// until the text lets go of the load (detach).
class SpecialFontListener final : public ResObj::Listner {
public:
    explicit SpecialFontListener(CCSpriteSpecialFont* text) : text_(text) {}
    void OnPreparedCompleted(ResObj* obj) override {
        auto* font = static_cast<CCResCsprite*>(obj);
        // A font that is not usable is passed on as null, which onFontLoaded treats as nothing to
        // show.
        if (text_) text_->onFontLoaded(font && font->IsOk() ? font : nullptr);
    }
    // The text forgets the listener before the delete, so it cannot detach a freed object later.
    // Deleting itself means it must come from new.
    void Free() override {
        if (text_) {
            text_->forgetListener();
            text_->onLoadFinished();
        }
        delete this;
    }
    void detach() { text_ = nullptr; }

private:
    CCSpriteSpecialFont* text_;
};

namespace {

constexpr size_t kMaxPrefix = 256;

}  // namespace

CCSpriteSpecialFont* CCSpriteSpecialFont::create() {
    auto* text = new CCSpriteSpecialFont();
    text->autorelease();
    return text;
}

CCSpriteSpecialFont::~CCSpriteSpecialFont() {
    finished_ = true;
    // Detached before the loader goes: a Free caused by the cancel then deletes the listener
    // without calling into a half-destroyed text.
    if (listener_) listener_->detach();
    loader_.reset();
    if (action_) action_->release();
    if (target_) target_->release();
}

void CCSpriteSpecialFont::AddContent(const std::string& name) {
    names_.push_back(name);
}

// Text "12" with prefix "n_" queues "n_1" and "n_2"; a multi-byte character is split into its
// bytes.
void CCSpriteSpecialFont::AddContent(const char* text, const char* prefix) {
    if (!text || !prefix) return;
    const std::string head(prefix);
    if (head.size() >= kMaxPrefix) return;
    for (const char* c = text; *c; ++c) names_.push_back(head + *c);
}

void CCSpriteSpecialFont::SetVerticalAlign(int align) {
    if (align >= 0 && align <= 2) valign_ = align;
}

void CCSpriteSpecialFont::RegisterTo(eng::Node* target, const std::string& path, float x, float y,
                                     eng::NodeAction* action) {
    // A null target does not use up the one registration.
    if (registered_ || !target) return;
    registered_ = true;
    target_ = target;
    target_->retain();
    path_ = path;
    x_ = x, y_ = y;
    if (action) {
        action->retain();
        action_ = action;
    }
    // Alive until the load ends, whoever else lets go.
    retain();
    listener_ = new SpecialFontListener(this);
    loader_ = std::make_unique<CCResCspriteLoader>(path, listener_, CCLabelArtFont::kLoadPriority);
    requestId_ = static_cast<int64_t>(loader_->GetRequestId());
}

void CCSpriteSpecialFont::OnTimeOut() {
    timedOut_ = true;
}

// The row grows rightwards and is recentred on 0 after each glyph. With spacing 10 and alignment
// 0, a 20x30 glyph lands at (-5, 0) with width 30; a 30x40 one then makes the width 70, shifts the
// first by -20 and +5 to (-25, 5), and lands at (10, 0), so both tops are at 20.
void CCSpriteSpecialFont::PlaceGlyphs(CCResCsprite* font) {
    placedGlyphs_.clear();
    runningWidth_ = runningHeight_ = 0;
    ArtGlyph glyph;
    for (const std::string& name : names_) {
        // The first name the font lacks ends the row; the glyphs before it are still shown.
        if (!FindArtGlyph(font, name, &glyph)) break;
        const int w = glyph.width, h = glyph.height;
        const int W = runningWidth_, H = runningHeight_;
        const int effective = h > H ? h : H;
        // A taller glyph moves the row placed so far by half the growth.
        const float rise = static_cast<float>(effective - H) / 2;
        for (PlacedGlyph& placed : placedGlyphs_) {
            if (valign_ == 0) placed.y += rise;
            if (valign_ == 2) placed.y -= rise;
        }
        const int newWidth = W + w + spacing_;
        const float left = static_cast<float>(newWidth - W) / 2;
        for (PlacedGlyph& placed : placedGlyphs_) placed.x -= left;
        PlacedGlyph next;
        next.rect = glyph.rect;
        next.x = static_cast<float>(W) + static_cast<float>(w) / 2 - static_cast<float>(newWidth) / 2;
        next.y = valign_ == 0   ? static_cast<float>(effective) / 2 - static_cast<float>(h) / 2
                 : valign_ == 1 ? 0.0f
                                : static_cast<float>(h) / 2 - static_cast<float>(effective) / 2;
        placedGlyphs_.push_back(next);
        runningWidth_ = newWidth;
        runningHeight_ = std::max(H, h);
    }
}

void CCSpriteSpecialFont::onFontLoaded(CCResCsprite* font) {
    if (timedOut_ || !font || !target_) return;
    PlaceGlyphs(font);
    setTexture(font->GetFirstTexture2D());
    setPosition(x_, y_);
    target_->addChild(this);
    for (const PlacedGlyph& placed : placedGlyphs_) {
        eng::Sprite* sprite = eng::Sprite::createWithTexture(font->GetFirstTexture2D(), placed.rect);
        if (!sprite) continue;
        sprite->setPosition(placed.x, placed.y);
        addChild(sprite);
    }
    placed_ = true;
    if (action_) {
        // Cleared before the run, so the destructor does not release the action a second time.
        eng::NodeAction* action = action_;
        action_ = nullptr;
        runAction(action);
        action->release();
    }
}

void CCSpriteSpecialFont::onLoadFinished() {
    // Both Free and removeFromParent can get here for one load; the flag lets the references go
    // only once.
    if (finished_) return;
    finished_ = true;
    if (target_) {
        target_->autorelease();
        target_ = nullptr;
    }
    // The reference RegisterTo took; deferred, since this may run inside a call on the text.
    autorelease();
}

void CCSpriteSpecialFont::removeFromParent() {
    if (IsLoadPending()) {
        // Destroying the loader cancels the load; its listener is freed untold.
        std::unique_ptr<CCResCspriteLoader> pending = std::move(loader_);
        pending.reset();
        // A listener the cancel did not free yet is freed later: it no longer reaches the text.
        if (listener_) {
            listener_->detach();
            listener_ = nullptr;
        }
        onLoadFinished();
    }
    eng::SpriteBatchNode::removeFromParent();
}
