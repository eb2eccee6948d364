// Sprite button: touches, the touch animation, states and layout.
#include "ui/CCControlSpriteButton.h"

#include <algorithm>

#include "diag/Log.h"
#include "eng/BasicActions.h"
#include "sprite/CCUIResUser.h"
#include "ui/CCSpriteButtonScaleAction.h"

namespace {

// Lays the button out again once a background picture has arrived; the
// button may be gone by then.
class RelayoutWhenLoaded final : public UIResLoadCallback {
public:
    // Holds the button's object id, not a pointer, so waiting for a picture neither keeps the
    // button alive nor leaves a dangling pointer; the id is looked up when the load ends.
    explicit RelayoutWhenLoaded(uint64_t button) : button_(button) {}
    void onSourceLoaded() override {
        if (auto* button = dynamic_cast<CCControlSpriteButton*>(eng::Ref::findLive(button_))) button->needsLayout();
    }
    void Free() override { delete this; }

private:
    ~RelayoutWhenLoaded() = default;
    uint64_t button_;
};

}  // namespace

CCControlSpriteButton* CCControlSpriteButton::create(eng::Node* label, eng::Node* background) {
    auto* button = new CCControlSpriteButton();
    button->autorelease();
    if (!label) CCLog(1, "assertion failed:(%s) %s", "node != NULL", "Label must not be nil.");
    if (!background) CCLog(1, "assertion failed:(%s) %s", "backgroundSprite != NULL", "Background sprite must not be nil.");
    if (label) {
        button->label_ = label;
        button->addChild(label, 1);
    }
    if (background) button->setBackgroundSpriteForState(background, kStateNormal);
    // Needed when background is null: setBackgroundSpriteForState, which also lays out, has not
    // run then.
    button->needsLayout();
    return button;
}

CCControlSpriteButton* CCControlSpriteButton::create(const std::string& title, const std::string& font, float size) {
    auto* button = new CCControlSpriteButton();
    button->autorelease();
    // Font and size must be set before setTitleForState, which creates the text label from them. A
    // size of 0 or less becomes 20.
    button->font_ = font;
    button->fontSize_ = size > 0 ? size : 20;
    button->setTitleForState(title, kStateNormal);
    return button;
}

CCControlSpriteButton* CCControlSpriteButton::create(eng::Node* background) {
    auto* button = new CCControlSpriteButton();
    button->autorelease();
    if (background) button->setBackgroundSpriteForState(background, kStateNormal);
    button->needsLayout();
    return button;
}

CCControlSpriteButton* CCControlSpriteButton::create() {
    auto* button = new CCControlSpriteButton();
    button->autorelease();
    return button;
}

CCControlSpriteButton::CCControlSpriteButton() = default;

CCControlSpriteButton::~CCControlSpriteButton() {
    // Each state holds its own reference, so a sprite used for two states was retained twice and
    // is released twice here.
    for (auto& [state, sprite] : backgrounds_) sprite->release();
}

void CCControlSpriteButton::setBackgroundSpriteForState(eng::Node* sprite, int state) {
    if (!sprite) return;
    // Retained before the old sprite is released, so setting the same sprite again for a state
    // cannot free it in between.
    sprite->retain();
    auto it = backgrounds_.find(state);
    if (it != backgrounds_.end()) {
        // A shown sprite leaves the node tree and shown_ is cleared before its reference goes;
        // otherwise showBackgroundForState would compare with, and remove, a sprite that may be
        // freed.
        if (it->second == shown_) {
            shown_->removeFromParent();
            shown_ = nullptr;
        }
        it->second->release();
    }
    backgrounds_[state] = sprite;
    showBackgroundForState();
    // Laid out even if the shown sprite did not change: the size is measured from the normal
    // background, which may be replaced while another state's sprite is shown.
    needsLayout();
    if (auto* user = dynamic_cast<CCUIResUser*>(sprite)) {
        if (!user->isSourceLoaded()) user->registerUserCallback(new RelayoutWhenLoaded(objectId()));
    }
}

eng::Node* CCControlSpriteButton::getBackgroundSpriteForState(int state) const {
    auto it = backgrounds_.find(state);
    return it == backgrounds_.end() ? nullptr : it->second;
}

void CCControlSpriteButton::setTitleForState(const std::string& title, int state) {
    titles_[state] = title;
    // A title for a state that is neither normal nor current is stored without touching the label.
    if (state != kStateNormal && state != getState()) return;
    if (!title_) {
        title_ = eng::TextLabel::create(title, font_, fontSize_);
        if (!title_) return;
        addChild(title_, 1);
    } else {
        title_->setString(title);
    }
    // Settings changed while the title had nothing to draw reach it now.
    if (titleEffects_.outlineChanged()) titleEffects_.applyOutline(title_);
    if (titleEffects_.shadowChanged()) titleEffects_.applyShadow(title_);
    needsLayout();
}

void CCControlSpriteButton::setPreferredSize(float width, float height) {
    preferred_ = eng::Size{std::max(0.0f, width), std::max(0.0f, height)};
    needsLayout();
}

// With relayout false the margins are just stored and take effect at the next layout, which lets a
// caller change several settings and lay out once.
void CCControlSpriteButton::setMargins(float horizontal, float vertical, bool relayout) {
    marginH_ = horizontal;
    marginV_ = vertical;
    if (relayout) needsLayout();
}

void CCControlSpriteButton::setIsSyncSizeWithSprite(bool sync) {
    syncSize_ = sync;
    if (sync) needsLayout();
}

void CCControlSpriteButton::setEnabled(bool enabled) {
    ControlBase::setEnabled(enabled);
    showBackgroundForState();
}

// Deselecting resets the state only if it is still kStateSelected, so a highlighted button stays
// highlighted. The background is chosen last because it depends on the final state.
void CCControlSpriteButton::setSelected(bool selected) {
    ControlBase::setSelected(selected);
    if (selected) setState(kStateSelected);
    else if (getState() == kStateSelected) setState(kStateNormal);
    showBackgroundForState();
}

void CCControlSpriteButton::setHighlighted(bool highlighted) {
    ControlBase::setHighlighted(highlighted);
    if (highlighted) setState(kStateHighlighted);
    else if (getState() == kStateHighlighted) setState(kStateNormal);
    showBackgroundForState();
}

// Shows the current state's background, or the normal one if that state has none. Swapping removes
// the old sprite from the tree, but the reference in backgrounds_ keeps it for later. Backgrounds
// go in at order -1, behind the title or label at 1.
void CCControlSpriteButton::showBackgroundForState() {
    eng::Node* wanted = getBackgroundSpriteForState(getState());
    if (!wanted) wanted = getBackgroundSpriteForState(kStateNormal);
    if (wanted == shown_) return;
    if (shown_) shown_->removeFromParent();
    shown_ = wanted;
    if (shown_) {
        addChild(shown_, -1);
        needsLayout();
    }
}

// Takes the preferred size, or the normal background's scaled size when syncing or when no
// preferred size is set, then grows it to fit the title plus margins. With a preferred 60 x 40,
// margins 8 and 2 and a title of 80 x 20, the width becomes max(60, 96) = 96 and the height
// max(40, 24) = 40. When syncing, the title does not widen the button.
void CCControlSpriteButton::needsLayout() {
    eng::Node* normal = getBackgroundSpriteForState(kStateNormal);
    eng::Size size = preferred_;
    if (normal && (syncSize_ || (size.width <= 0 && size.height <= 0))) {
        const eng::Size own = normal->getContentSize();
        // A sprite mirrored by a negative scale still has a positive size: width 50 at scale -2
        // gives 100.
        size = eng::Size{own.width * std::abs(normal->getScaleX()), own.height * std::abs(normal->getScaleY())};
    }
    eng::Node* title = title_ ? static_cast<eng::Node*>(title_) : label_;
    if (title && !syncSize_) {
        const eng::Size t = title->getContentSize();
        size.width = std::max(size.width, t.width + 2 * marginH_);
        size.height = std::max(size.height, t.height + 2 * marginV_);
    }
    setContentSize(size.width, size.height);
    if (title) {
        title->setAnchorPoint(0.5f, 0.5f);
        title->setPosition(size.width / 2, size.height / 2);
    }
    if (shown_) {
        shown_->setAnchorPoint(0.5f, 0.5f);
        shown_->setPosition(size.width / 2, size.height / 2);
    }
}

bool CCControlSpriteButton::touchBegan(eng::Touch* touch) {
    if (!canTakeTouch(touch)) return false;
    setMovedFar(false);
    touching_ = true;
    // inTouch_ is still false here, which makes PlayTouchAnimation choose the press.
    if (zoom_) PlayTouchAnimation(0, touch);
    // The pending event of a release may have removed the button.
    if (!isRunning()) {
        touching_ = false;
        return false;
    }
    // Comes after the animation call, because a pending release delivered there clears the
    // highlight.
    setHighlighted(true);
    sendActionsForControlEvents(kTouchDown, touch);
    inTouch_ = true;
    return true;
}

// Highlighted doubles as the record of whether the last move was inside, so crossing the edge
// sends one enter or exit, and further moves on the same side send drag inside or outside.
void CCControlSpriteButton::touchMoved(eng::Touch* touch) {
    if (!isEnabled() || !touching_) return;
    if (hasMovedFar(touch)) setMovedFar(true);
    const bool inside = isTouchInside(touch);
    if (inside && !isHighlighted()) {
        setHighlighted(true);
        sendActionsForControlEvents(kDragEnter, touch);
    } else if (inside) {
        sendActionsForControlEvents(kDragInside, touch);
    } else if (isHighlighted()) {
        setHighlighted(false);
        sendActionsForControlEvents(kDragExit, touch);
    } else {
        sendActionsForControlEvents(kDragOutside, touch);
    }
}

void CCControlSpriteButton::touchEnded(eng::Touch* touch) {
    touching_ = false;
    if (hasMovedFar(touch)) setMovedFar(true);
    // Having moved far is remembered for the whole touch, so a finger that strays and comes back
    // still ends as kTouchUpOutside.
    const int event = !isMovedFar() && isTouchInside(touch) ? kTouchUpInside : kTouchUpOutside;
    // An event handler may drop the last outside reference; this one keeps the members valid until
    // inTouch_ has been written.
    retain();
    if (!zoom_) {
        setHighlighted(false);
        sendActionsForControlEvents(event, touch);
    } else {
        // The highlight stays on until the animation delivers the event. inTouch_ must still be
        // true here, or the press would be played instead of the release.
        PlayTouchAnimation(event, touch);
    }
    inTouch_ = false;
    release();
}

void CCControlSpriteButton::touchCancelled(eng::Touch* touch) {
    retain();
    touching_ = false;
    inTouch_ = false;
    setHighlighted(false);
    setState(kStateNormal);
    // Back to the base scale without an event, whatever was playing.
    if (eng::NodeAction* running = getActionByTag(kTouchAnimationTag)) {
        if (auto* sequence = dynamic_cast<eng::SequenceAction*>(running)) {
            for (eng::NodeAction* part : sequence->getParts()) {
                // Cancelled before the action is stopped, so the release that was playing does not
                // send its event as well as kTouchCancel.
                if (auto* step = dynamic_cast<CCSpriteButtonScaleAction*>(part)) step->cancelDelivery();
            }
        }
        stopActionByTag(kTouchAnimationTag);
    }
    if (zoom_ && baseTaken_) {
        eng::NodeAction* back = makeScaleStep(kReturnSeconds, baseX_, baseY_, 0, nullptr);
        back->setTag(kTouchAnimationTag);
        runAction(back);
    }
    sendActionsForControlEvents(kTouchCancel, touch);
    release();
}

void CCControlSpriteButton::PlayTouchAnimation(int event, eng::Touch* touch) {
    // The base is read once. Reading it again during a press would take the shrunken scale as the
    // base: 1 would become 0.9, and the next press 0.81.
    if (!baseTaken_) {
        baseTaken_ = true;
        baseX_ = getScaleX();
        baseY_ = getScaleY();
    }
    retain();
    if (eng::NodeAction* running = getActionByTag(kTouchAnimationTag)) {
        // A release still playing hands over its own pending event now.
        int pending = 0;
        eng::Touch* pendingTouch = nullptr;
        if (auto* sequence = dynamic_cast<eng::SequenceAction*>(running)) {
            for (eng::NodeAction* part : sequence->getParts()) {
                auto* step = dynamic_cast<CCSpriteButtonScaleAction*>(part);
                if (step && step->isDelivering()) {
                    pending = step->getEvent();
                    pendingTouch = step->getTouch();
                    // The touch is retained and the event copied out first, since the step and
                    // what it holds may go away when the action stops.
                    if (pendingTouch) pendingTouch->retain();
                    step->cancelDelivery();
                }
            }
        }
        stopActionByTag(kTouchAnimationTag);
        // Sent after the old action is stopped, so a handler that starts another animation does
        // not have it stopped here.
        if (pending) DealTouchEndCallBack(pending, pendingTouch);
        if (pendingTouch) pendingTouch->release();
    }
    // Checked after the pending event, whose handler may have taken the button off the running
    // scene or turned zoom off.
    if (zoom_ && isRunning()) {
        eng::NodeAction* action = nullptr;
        if (!isEnabled()) {
            // A button disabled during the touch skips the overshoot, but the step still carries
            // the event.
            action = makeScaleStep(kReturnSeconds, baseX_, baseY_, event, touch);
        } else if (!inTouch_) {
            action = eng::ScaleToAction::create(kStepSeconds, baseX_ * kPressScale, baseY_ * kPressScale);
        } else {
            // From a base of 1 the release grows to 1.1 and settles at 1, taking 0.1 s each. The
            // event rides on the second step, so it comes about 0.2 s after the finger lifts.
            action = eng::SequenceAction::create(
                {eng::ScaleToAction::create(kStepSeconds, baseX_ * kReleaseScale, baseY_ * kReleaseScale),
                 makeScaleStep(kStepSeconds, baseX_, baseY_, event, touch)});
        }
        if (action) {
            action->setTag(kTouchAnimationTag);
            runAction(action);
        }
    }
    release();
}

// Both flags are kept, so clearing grey while red is still set turns the button red, not normal.
void CCControlSpriteButton::setGrayRed(bool gray, bool red) {
    gray_ = gray;
    red_ = red;
    // Grey wins over red while both are asked for.
    setTreeShade(gray ? eng::SpriteShade::Grey : red ? eng::SpriteShade::Red : eng::SpriteShade::Normal);
}

// Event 0 marks a step without a release, such as the return after a cancel, and leaves the
// highlight alone. Otherwise the highlight is cleared first, so handlers see the button already
// released.
void CCControlSpriteButton::DealTouchEndCallBack(int event, eng::Touch* touch) {
    if (event == 0) return;
    setHighlighted(false);
    sendActionsForControlEvents(event, touch);
}

CCSpriteButtonScaleAction* CCControlSpriteButton::makeScaleStep(float duration, float sx, float sy, int event,
                                                               eng::Touch* touch) {
    return CCSpriteButtonScaleAction::create(duration, sx, sy, event, touch);
}

void CCControlSpriteButton::setIsTitleStroke(bool on) {
    if (titleEffects_.setOutlineOn(on)) titleEffects_.applyOutline(title_);
}

void CCControlSpriteButton::setTitleStrokeColor(eng::Color3B color) {
    if (titleEffects_.setOutlineColor(color)) titleEffects_.applyOutline(title_);
}

void CCControlSpriteButton::setTitleStrokeSize(float size) {
    if (titleEffects_.setOutlineSize(size)) titleEffects_.applyOutline(title_);
}

void CCControlSpriteButton::setIsTitleShadow(bool on) {
    if (titleEffects_.setShadowOn(on)) titleEffects_.applyShadow(title_);
}

void CCControlSpriteButton::setTitleShadowColor(eng::Color3B color) {
    if (titleEffects_.setShadowColor(color)) titleEffects_.applyShadow(title_);
}

void CCControlSpriteButton::setTitleShadoweSize(float size) {
    if (titleEffects_.setShadowSize(size)) titleEffects_.applyShadow(title_);
}

void CCControlSpriteButton::setTitleShadowOpacity(float opacity) {
    if (titleEffects_.setShadowOpacity(opacity)) titleEffects_.applyShadow(title_);
}
