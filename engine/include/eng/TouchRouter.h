#pragma once
// Touch dispatch: the shell's touches (window pixels) become Touch objects in
// design points and go to the handlers that claim them.
#include <map>
#include <vector>

#include "eng/Geometry.h"
#include "eng/Ref.h"

namespace eng {

class Node;

// One finger on the screen, from its begin to its end or cancel.
class Touch : public Ref {
public:
    // Autoreleased.
    static Touch* create(int id, Vec2 window, Vec2 design);
    const char* ScriptTypeName() const override { return "Touch"; }
    int getId() const { return id_; }
    // Design points from the bottom-left of the design area.
    Vec2 getLocation() const { return location_; }
    Vec2 getPreviousLocation() const { return previous_; }
    Vec2 getStartLocation() const { return start_; }
    // Window pixels as the shell passed them (origin top-left, y down).
    Vec2 getLocationInView() const { return window_; }
    Vec2 getStartLocationInView() const { return windowStart_; }
    void moveTo(Vec2 window, Vec2 design);

private:
    Touch() = default;
    int id_ = 0;
    Vec2 location_, previous_, start_, window_, windowStart_;
};

// Something that takes touches. A handler is asked at a touch's begin and, when
// it claims it, told the touch's moves and its end or cancel.
class TouchHandler {
public:
    // Leaves the router, so a dying handler is never called.
    virtual ~TouchHandler();
    // The node whose drawing order places the handler; null: never asked.
    virtual Node* touchNode() = 0;
    // True claims the touch.
    virtual bool touchBegan(Touch* touch) = 0;
    virtual void touchMoved(Touch*) {}
    virtual void touchEnded(Touch*) {}
    virtual void touchCancelled(Touch*) {}
    // Lower numbers are asked first.
    virtual int touchPriority() const { return 0; }
    // A claim by a swallowing handler ends the asking.
    virtual bool swallowsTouches() const { return true; }
    // Asked before every handler whose node lies inside its node, whatever
    // their priorities (a scrolling list before the buttons in its cells).
    virtual bool isTouchContainer() const { return false; }
};

class TouchRouter {
public:
    ~TouchRouter();
    // Not owned; a handler is added once.
    void addHandler(TouchHandler* handler);
    // Safe during dispatch: the handler is not called again.
    void removeHandler(TouchHandler* handler);
    bool hasHandler(const TouchHandler* handler) const;
    size_t handlerCount() const { return handlers_.size(); }

    // The shell's entry points: count touches, window pixels.
    void touchesBegan(int count, const int* ids, const float* xs, const float* ys);
    void touchesMoved(int count, const int* ids, const float* xs, const float* ys);
    void touchesEnded(int count, const int* ids, const float* xs, const float* ys);
    void touchesCancelled(int count, const int* ids, const float* xs, const float* ys);

    // Tells every other handler holding touch that it is cancelled and drops
    // their claims (a list that starts scrolling takes the touch from its cells).
    void cancelTouchExcept(Touch* touch, TouchHandler* keeper);
    // Whether handler holds a touch now.
    bool holdsTouch(const TouchHandler* handler) const;
    // The touch with this id while it is down, else null.
    Touch* activeTouch(int id) const;

    // A window pixel as a design point: ((x - vx) / sx, (H - y - vy) / sy) with
    // the GL view's viewport origin, design scale and frame height.
    static Vec2 windowToDesign(Vec2 window);

private:
    struct Active {
        Touch* touch = nullptr;
        std::vector<TouchHandler*> holders;
    };
    enum class Phase { Moved, Ended, Cancelled };
    void begin(int id, Vec2 window);
    void follow(Phase phase, int id, Vec2 window);
    // The handlers in asking order for a touch of the running scene.
    std::vector<TouchHandler*> askingOrder() const;

    std::vector<TouchHandler*> handlers_;
    std::map<int, Active> active_;
};

}  // namespace eng
