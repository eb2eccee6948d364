#pragma once
// The base of touch-driven controls: states, events, per-event handlers and the
// touch tests every control shares.
#include <functional>
#include <map>

#include "eng/Node.h"
#include "eng/TouchRouter.h"

namespace eng {

class ControlBase : public Node, public TouchHandler {
public:
    // States (one at a time).
    static constexpr int kStateNormal = 1, kStateHighlighted = 2, kStateDisabled = 4, kStateSelected = 8;
    // Event bits.
    static constexpr int kTouchDown = 1, kDragInside = 2, kDragOutside = 4, kDragEnter = 8, kDragExit = 16,
                         kTouchUpInside = 32, kTouchUpOutside = 64, kTouchCancel = 128, kValueChanged = 256;
    static constexpr int kAllEvents = 511;
    // How far a touch must move from where it began to count as moved far.
    static constexpr float kMovedFarInches = 0.175f;

    ~ControlBase() override;
    const char* ScriptTypeName() const override { return "ControlBase"; }

    int getState() const { return state_; }
    void setState(int state) { state_ = state; }
    bool isEnabled() const { return enabled_; }
    bool isSelected() const { return selected_; }
    bool isHighlighted() const { return highlighted_; }
    virtual void setEnabled(bool enabled);
    virtual void setSelected(bool selected) { selected_ = selected; }
    virtual void setHighlighted(bool highlighted) { highlighted_ = highlighted; }

    void setTouchPriority(int priority) { priority_ = priority; }
    int touchPriority() const override { return priority_; }
    Node* touchNode() override { return this; }

    // A script handler for every bit of events; one it replaces is released
    // once no bit uses it any more.
    void setEventHandler(int events, int handler);
    void removeEventHandler(int events);
    int getEventHandler(int event) const;
    // Told every event sent, before the script handler (the system's own listeners).
    using Listener = std::function<void(int event, ControlBase* control, Touch* touch)>;
    void setEventListener(Listener listener) { listener_ = std::move(listener); }
    // Each bit of events to its listener and handler, with the touch location
    // ((0, 0) without a touch). The control may be removed by a handler; it
    // lives until the call returns.
    void sendActionsForControlEvents(int events, Touch* touch);

    // The touch in the coordinates the control is drawn in (the scene's).
    Vec2 getTouchLocation(const Touch* touch) const;
    // Inside the content box, through every ancestor's transform, and inside
    // every enclosing control that clips touches.
    bool isTouchInside(const Touch* touch) const;
    bool hasVisibleParents() const;
    // Whether the control takes a touch beginning now: enabled, visible with
    // visible ancestors, and the touch inside.
    bool canTakeTouch(const Touch* touch) const;
    // Whether the touch's window distance from its start passed 0.175 inch.
    static bool hasMovedFar(const Touch* touch);
    bool isMovedFar() const { return movedFar_; }
    void setMovedFar(bool far) { movedFar_ = far; }

    // A clipping control answers whether a touch falls in what it shows.
    virtual bool clipsTouches() const { return false; }
    virtual bool touchHitInside(const Touch*) const { return true; }
    // Lays the control out again after a change of its parts.
    virtual void needsLayout() {}

    void onEnter() override;
    void onExit() override;

protected:
    ControlBase();

private:
    void releaseHandlerIfUnused(int handler);
    int state_ = kStateNormal;
    bool enabled_ = true, selected_ = false, highlighted_ = false;
    bool movedFar_ = false;
    int priority_ = 0;
    std::map<int, int> handlers_;  // event bit -> script handler
    Listener listener_;
};

}  // namespace eng
