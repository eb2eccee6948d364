// Control states, events and the shared touch tests.
#include "eng/ControlBase.h"

#include <cmath>

#include "eng/FrameDriver.h"
#include "eng/GLView.h"
#include "eng/ScriptEngineProtocol.h"

namespace eng {
namespace {

// The root of the node's tree when that is a Scene, else null. The node itself must not be null.
const Scene* SceneOf(const Node* node) {
    const Node* top = node;
    while (top->getParent()) top = top->getParent();
    return dynamic_cast<const Scene*>(top);
}

float Dpi() {
    GLView* view = nullptr;
    if (FrameDriver* driver = FrameDriver::existing()) view = driver->getOpenGLView();
    if (!view) view = GLView::shared();
    return view ? view->getDPI() : 160;
}

}  // namespace

ControlBase::ControlBase() {
    setAnchorPoint(0.5f, 0.5f);
}

ControlBase::~ControlBase() {
    // The map is emptied before the script engine is called, so no lookup during the removals
    // finds a handler. One handler may serve several events: under bits 1 and 4 it is still
    // removed only once.
    std::map<int, int> handlers;
    handlers.swap(handlers_);
    ScriptEngineProtocol* engine = ScriptEngineManager::getScriptEngine();
    std::map<int, bool> released;
    for (const auto& [bit, handler] : handlers) {
        if (engine && !released[handler]) engine->removeScriptHandler(handler);
        released[handler] = true;
    }
}

void ControlBase::setEnabled(bool enabled) {
    enabled_ = enabled;
    // Either way the previous state is lost; enabling a control always puts it back to normal.
    state_ = enabled ? kStateNormal : kStateDisabled;
    needsLayout();
}

// Call it after the map entry has been changed or erased, or the handler would still be found in
// use.
void ControlBase::releaseHandlerIfUnused(int handler) {
    for (const auto& [bit, used] : handlers_) {
        if (used == handler) return;
    }
    if (ScriptEngineProtocol* engine = ScriptEngineManager::getScriptEngine()) engine->removeScriptHandler(handler);
}

// events is a mask, so 5 sets the handler for bits 1 and 4. Handler 0 removes instead. A replaced
// handler is released only when no other bit still uses it.
void ControlBase::setEventHandler(int events, int handler) {
    if (handler == 0) {
        removeEventHandler(events);
        return;
    }
    for (int bit = 1; bit <= kValueChanged; bit <<= 1) {
        if (!(events & bit)) continue;
        auto it = handlers_.find(bit);
        const int old = it == handlers_.end() ? 0 : it->second;
        handlers_[bit] = handler;
        if (old && old != handler) releaseHandlerIfUnused(old);
    }
}

void ControlBase::removeEventHandler(int events) {
    for (int bit = 1; bit <= kValueChanged; bit <<= 1) {
        if (!(events & bit)) continue;
        auto it = handlers_.find(bit);
        if (it == handlers_.end()) continue;
        const int old = it->second;
        handlers_.erase(it);
        releaseHandlerIfUnused(old);
    }
}

// Takes a single event bit; a mask of several finds nothing, as the keys are single bits.
int ControlBase::getEventHandler(int event) const {
    auto it = handlers_.find(event);
    return it == handlers_.end() ? 0 : it->second;
}

void ControlBase::sendActionsForControlEvents(int events, Touch* touch) {
    // Listeners and scripts may drop the control or the touch, so both are held until the last
    // event is sent. The script handler is looked up anew for each bit, which lets an earlier
    // callback change it.
    retain();
    if (touch) touch->retain();
    const Vec2 at = touch ? getTouchLocation(touch) : Vec2{};
    for (int bit = 1; bit <= kValueChanged; bit <<= 1) {
        if (!(events & bit)) continue;
        if (listener_) {
            Listener listener = listener_;  // the listener may replace itself
            listener(bit, this, touch);
        }
        const int handler = getEventHandler(bit);
        ScriptEngineProtocol* engine = ScriptEngineManager::getScriptEngine();
        if (handler && engine) engine->executeControlEvent(handler, bit, this, at.x, at.y);
    }
    if (touch) touch->release();
    release();
}

Vec2 ControlBase::getTouchLocation(const Touch* touch) const {
    const Scene* scene = SceneOf(this);
    return scene ? scene->designToScene(touch->getLocation(), this) : touch->getLocation();
}

// Edges count as inside. A clipping ancestor must contain the touch too, so the part of a button
// outside its clipping container cannot be pressed.
bool ControlBase::isTouchInside(const Touch* touch) const {
    const Vec2 local = convertToNodeSpace(getTouchLocation(touch));
    const Size size = getContentSize();
    if (!(local.x >= 0 && local.y >= 0 && local.x <= size.width && local.y <= size.height)) return false;
    for (const Node* n = getParent(); n; n = n->getParent()) {
        auto* control = dynamic_cast<const ControlBase*>(n);
        if (control && control->clipsTouches() && !control->touchHitInside(touch)) return false;
    }
    return true;
}

bool ControlBase::hasVisibleParents() const {
    for (const Node* n = getParent(); n; n = n->getParent()) {
        if (!n->isVisible()) return false;
    }
    return true;
}

// The control's own visibility is tested separately because hasVisibleParents() starts at the
// parent.
bool ControlBase::canTakeTouch(const Touch* touch) const {
    return enabled_ && isVisible() && hasVisibleParents() && isTouchInside(touch);
}

// Straight distance from the start of the touch, in window pixels. The limit is a physical length:
// at 320 dpi it is twice as many pixels as at 160.
bool ControlBase::hasMovedFar(const Touch* touch) {
    const Vec2 a = touch->getStartLocationInView(), b = touch->getLocationInView();
    return std::hypot(b.x - a.x, b.y - a.y) > kMovedFarInches * Dpi();
}

void ControlBase::onEnter() {
    Node::onEnter();
    if (FrameDriver* driver = FrameDriver::existing()) driver->getTouchRouter()->addHandler(this);
}

void ControlBase::onExit() {
    // Leaves the router before the node's own exit work, the reverse of onEnter().
    if (FrameDriver* driver = FrameDriver::existing()) driver->getTouchRouter()->removeHandler(this);
    Node::onExit();
}

}  // namespace eng
