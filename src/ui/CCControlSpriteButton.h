#pragma once
// A button drawn by a background sprite and an optional title, which shrinks
// while pressed and springs back on release; the release's event comes when
// that animation ends.
#include <map>
#include <string>

#include "diag/Pooled.h"
#include "eng/ControlBase.h"
#include "eng/TextLabel.h"
#include "ui/TitleEffects.h"

class CCSpriteButtonScaleAction;

class CCControlSpriteButton : public eng::ControlBase, public Pooled<CCControlSpriteButton> {
public:
    using Pooled<CCControlSpriteButton>::operator new;
    using Pooled<CCControlSpriteButton>::operator delete;
    // The touch animation's action tag.
    static constexpr int kTouchAnimationTag = static_cast<int>(0xcfcb0001u);
    static constexpr float kPressScale = 0.9f, kReleaseScale = 1.1f;
    static constexpr float kStepSeconds = 0.1f, kReturnSeconds = 0.05f;

    // Autoreleased; a missing label or background logs the assertion line and
    // the button is made all the same.
    static CCControlSpriteButton* create(eng::Node* label, eng::Node* background);
    static CCControlSpriteButton* create(const std::string& title, const std::string& font, float size);
    static CCControlSpriteButton* create(eng::Node* background);
    static CCControlSpriteButton* create();
    ~CCControlSpriteButton() override;
    const char* ScriptTypeName() const override { return "CCControlSpriteButton"; }

    void setBackgroundSpriteForState(eng::Node* sprite, int state);
    eng::Node* getBackgroundSpriteForState(int state) const;
    void setTitleForState(const std::string& title, int state);
    eng::TextLabel* getTitleLabel() const { return title_; }
    void setZoomOnTouchDown(bool zoom) { zoom_ = zoom; }
    bool getZoomOnTouchDown() const { return zoom_; }
    void setPreferredSize(float width, float height);
    void setMargins(float horizontal, float vertical, bool relayout);
    void setIsSyncSizeWithSprite(bool sync);

    // The title's outline and shadow: a changed value reaches the title at
    // once; an unchanged one, or a size of 0 or less, is ignored.
    void setIsTitleStroke(bool on);
    void setTitleStrokeColor(eng::Color3B color);
    void setTitleStrokeSize(float size);
    void setIsTitleShadow(bool on);
    void setTitleShadowColor(eng::Color3B color);
    void setTitleShadoweSize(float size);
    void setTitleShadowOpacity(float opacity);
    const TitleEffects& getTitleEffects() const { return titleEffects_; }

    void setEnabled(bool enabled) override;
    void setSelected(bool selected) override;
    void setHighlighted(bool highlighted) override;
    void needsLayout() override;

    bool touchBegan(eng::Touch* touch) override;
    void touchMoved(eng::Touch* touch) override;
    void touchEnded(eng::Touch* touch) override;
    void touchCancelled(eng::Touch* touch) override;

    // The press (no event), the release (event 32 or 64, sent when it ends),
    // or, while disabled or after a cancel, a short return to the base scale.
    void PlayTouchAnimation(int event, eng::Touch* touch);
    // The end of a release: a non-zero event clears highlighted and is sent.
    void DealTouchEndCallBack(int event, eng::Touch* touch);

    // Grey or red drawing of the whole button, also of pictures that arrive later.
    void ToGray() { setGrayRed(true, red_); }
    void UnGray() { setGrayRed(false, red_); }
    void ToRed() { setGrayRed(gray_, true); }
    void UnRed() { setGrayRed(gray_, false); }
    bool isGray() const { return gray_; }
    bool isRed() const { return red_; }

    // The scale the animation returns to (taken from the node the first time).
    float getBaseScaleX() const { return baseX_; }

protected:
    CCControlSpriteButton();
    // The animation's last step, which carries the release's event.
    virtual CCSpriteButtonScaleAction* makeScaleStep(float duration, float sx, float sy, int event, eng::Touch* touch);
    eng::Node* shownBackground() const { return shown_; }
    void setFontForTitles(const std::string& font, float size) {
        font_ = font;
        fontSize_ = size > 0 ? size : 20;
    }

private:
    void showBackgroundForState();
    void setGrayRed(bool gray, bool red);
    bool gray_ = false, red_ = false;
    bool touching_ = false, inTouch_ = false;
    bool zoom_ = true;
    bool baseTaken_ = false;
    float baseX_ = 1, baseY_ = 1;
    eng::Size preferred_;
    float marginH_ = 8, marginV_ = 2;
    bool syncSize_ = false;
    TitleEffects titleEffects_;
    std::map<int, eng::Node*> backgrounds_;  // state -> sprite, retained
    std::map<int, std::string> titles_;
    eng::Node* shown_ = nullptr;               // the background drawn now
    eng::TextLabel* title_ = nullptr;          // child
    eng::Node* label_ = nullptr;               // a label given at creation (child)
    std::string font_ = "";
    float fontSize_ = 20;
};
