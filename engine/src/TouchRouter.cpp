// Touch dispatch: asking order, claims and the per-touch holders.
#include "eng/TouchRouter.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "eng/FrameDriver.h"
#include "eng/GLView.h"
#include "eng/Node.h"

namespace eng {
namespace {

// Drawing order of the nodes: children below z 0, the node, then the rest.
void NumberInDrawingOrder(const Node* node, const std::unordered_set<const Node*>& wanted,
                          std::unordered_map<const Node*, size_t>* order, size_t* next) {
    // Relies on children being sorted by z order, as the first loop stops at the first child that
    // is not negative. With children at z -1, 0 and 2 and no deeper nodes, the numbers are 0 for
    // the first, 1 for the node, then 2 and 3.
    const std::vector<Node*>& children = node->getChildren();
    size_t i = 0;
    for (; i < children.size() && children[i]->getZOrder() < 0; ++i) NumberInDrawingOrder(children[i], wanted, order, next);
    if (wanted.count(node)) (*order)[node] = *next;
    // Counts nodes that nobody asked for too, so numbers may have gaps; only their order matters.
    ++*next;
    for (; i < children.size(); ++i) NumberInDrawingOrder(children[i], wanted, order, next);
}

bool IsInside(const Node* node, const Node* ancestor) {
    // Starts at the parent, so a node is not inside itself, and a null node is inside nothing.
    for (const Node* n = node ? node->getParent() : nullptr; n; n = n->getParent()) {
        if (n == ancestor) return true;
    }
    return false;
}

}  // namespace

Touch* Touch::create(int id, Vec2 window, Vec2 design) {
    Touch* touch = new Touch();
    touch->id_ = id;
    touch->location_ = touch->previous_ = touch->start_ = design;
    touch->window_ = touch->windowStart_ = window;
    // The caller gets no reference of its own; begin retains the touch for as long as it is down.
    touch->autorelease();
    return touch;
}

void Touch::moveTo(Vec2 window, Vec2 design) {
    previous_ = location_;
    location_ = design;
    window_ = window;
}

TouchHandler::~TouchHandler() {
    // Keeps the router from calling a destroyed handler. existing() may give null, for instance
    // when no driver was made, and then there is nothing to leave.
    if (FrameDriver* driver = FrameDriver::existing()) driver->getTouchRouter()->removeHandler(this);
}

TouchRouter::~TouchRouter() {
    // Drops the references taken in begin. Holders are not told that their touches are gone.
    for (auto& [id, active] : active_) active.touch->release();
}

void TouchRouter::addHandler(TouchHandler* handler) {
    if (handler && !hasHandler(handler)) handlers_.push_back(handler);
}

void TouchRouter::removeHandler(TouchHandler* handler) {
    handlers_.erase(std::remove(handlers_.begin(), handlers_.end(), handler), handlers_.end());
    // Leaving also gives up held touches, without a touchCancelled call.
    for (auto& [id, active] : active_) {
        active.holders.erase(std::remove(active.holders.begin(), active.holders.end(), handler), active.holders.end());
    }
}

bool TouchRouter::hasHandler(const TouchHandler* handler) const {
    return std::find(handlers_.begin(), handlers_.end(), handler) != handlers_.end();
}

bool TouchRouter::holdsTouch(const TouchHandler* handler) const {
    for (const auto& [id, active] : active_) {
        if (std::find(active.holders.begin(), active.holders.end(), handler) != active.holders.end()) return true;
    }
    return false;
}

Touch* TouchRouter::activeTouch(int id) const {
    auto it = active_.find(id);
    return it == active_.end() ? nullptr : it->second.touch;
}

Vec2 TouchRouter::windowToDesign(Vec2 window) {
    GLView* view = nullptr;
    if (FrameDriver* driver = FrameDriver::existing()) view = driver->getOpenGLView();
    if (!view) view = GLView::shared();
    if (!view) return window;
    const Rect viewport = view->getViewportRect();
    const float height = view->getFrameSize().height;
    const float sx = view->getScaleX() > 0 ? view->getScaleX() : 1;
    const float sy = view->getScaleY() > 0 ? view->getScaleY() : 1;
    // Window y runs down and design y runs up, hence the flip. With frame height 800, viewport
    // origin (0, 40) and scale 2, window (100, 200) becomes (50, (800 - 200 - 40) / 2) = (50,
    // 280).
    return Vec2{(window.x - viewport.x) / sx, (height - window.y - viewport.y) / sy};
}

std::vector<TouchHandler*> TouchRouter::askingOrder() const {
    FrameDriver* driver = FrameDriver::existing();
    const Scene* scene = driver ? driver->getRunningScene() : nullptr;
    // Without a running scene nobody is asked, and a touch that begins then has no holders.
    if (!scene) return {};
    std::unordered_set<const Node*> wanted;
    for (TouchHandler* handler : handlers_) {
        if (const Node* node = handler->touchNode()) wanted.insert(node);
    }
    std::unordered_map<const Node*, size_t> order;
    size_t next = 0;
    NumberInDrawingOrder(scene, wanted, &order, &next);

    std::vector<TouchHandler*> sorted;
    for (TouchHandler* handler : handlers_) {
        // Drops handlers with no node or with a node outside the running scene. It also guarantees
        // that order.at in the sort finds every node.
        if (order.count(handler->touchNode())) sorted.push_back(handler);
    }
    // Lower priority first; within one, what is drawn on top first.
    std::stable_sort(sorted.begin(), sorted.end(), [&order](TouchHandler* a, TouchHandler* b) {
        // Priority -1 with number 2 comes before priority 0 with numbers 9 and 5, in that order.
        if (a->touchPriority() != b->touchPriority()) return a->touchPriority() < b->touchPriority();
        return order.at(a->touchNode()) > order.at(b->touchNode());
    });
    // Containers move ahead of the first handler inside them, outermost first.
    std::vector<TouchHandler*> allContainers;
    for (TouchHandler* handler : sorted) {
        if (handler->isTouchContainer()) allContainers.push_back(handler);
    }
    if (allContainers.empty()) return sorted;
    std::vector<TouchHandler*> result;
    std::unordered_set<TouchHandler*> placed;
    // Being a container outweighs priority. If button B sits in D, D sits in C, both are
    // containers, and the sort gave B, D, C, the result is C, D, B; the later turns of D and C are
    // skipped as placed.
    for (TouchHandler* handler : sorted) {
        if (placed.count(handler)) continue;
        std::vector<TouchHandler*> containers;
        for (TouchHandler* other : allContainers) {
            if (other != handler && other->isTouchContainer() && !placed.count(other) &&
                IsInside(handler->touchNode(), other->touchNode()))
                containers.push_back(other);
        }
        std::stable_sort(containers.begin(), containers.end(), [](TouchHandler* a, TouchHandler* b) {
            // All entries are ancestors of the same node and so form one chain, which makes this a
            // consistent order for the sort.
            return IsInside(b->touchNode(), a->touchNode());
        });
        for (TouchHandler* container : containers) {
            result.push_back(container);
            placed.insert(container);
        }
        result.push_back(handler);
        placed.insert(handler);
    }
    return result;
}

void TouchRouter::begin(int id, Vec2 window) {
    // A begin for a finger that is already down ends the old touch first.
    if (active_.count(id)) follow(Phase::Cancelled, id, active_[id].touch->getLocationInView());
    Touch* touch = Touch::create(id, window, windowToDesign(window));
    // Balanced by the release in follow when the touch ends or is cancelled, or by the router's
    // destructor.
    touch->retain();
    // Registered before anyone is asked, so that a handler can already end or cancel this touch
    // from inside touchBegan.
    active_[id].touch = touch;
    for (TouchHandler* handler : askingOrder()) {
        // The asking order is a snapshot, so a handler removed by an earlier callback must be
        // caught before it is called. One that already holds another finger is passed over.
        if (!hasHandler(handler) || holdsTouch(handler)) continue;
        if (!handler->touchBegan(touch)) continue;
        // The handler may have gone, or the touch been ended, inside its own call.
        auto it = active_.find(id);
        // Comparing the pointer as well as the id catches a new touch that began under the same id
        // during the call.
        if (it == active_.end() || it->second.touch != touch) break;
        if (!hasHandler(handler)) continue;
        it->second.holders.push_back(handler);
        // Handlers that claimed earlier stay holders; swallowing only stops the asking of those
        // after it.
        if (handler->swallowsTouches()) break;
    }
}

void TouchRouter::follow(Phase phase, int id, Vec2 window) {
    auto it = active_.find(id);
    if (it == active_.end()) return;
    Touch* touch = it->second.touch;
    touch->moveTo(window, windowToDesign(window));
    // A copy, because callbacks may add or remove holders while this loop runs.
    const std::vector<TouchHandler*> holders = it->second.holders;
    // An ending touch leaves the table before its holders hear of it, so inside their callbacks
    // they no longer hold it and the id is free. The reference from begin keeps the object alive
    // until the release below.
    if (phase != Phase::Moved) active_.erase(it);
    for (TouchHandler* handler : holders) {
        if (!hasHandler(handler)) continue;
        if (phase == Phase::Moved) {
            // Still holding: a handler cancelled before may not hear more.
            auto now = active_.find(id);
            if (now == active_.end() || now->second.touch != touch) break;
            const auto& held = now->second.holders;
            if (std::find(held.begin(), held.end(), handler) == held.end()) continue;
            handler->touchMoved(touch);
        } else if (phase == Phase::Ended) {
            handler->touchEnded(touch);
        } else {
            handler->touchCancelled(touch);
        }
    }
    if (phase != Phase::Moved) touch->release();
}

void TouchRouter::cancelTouchExcept(Touch* touch, TouchHandler* keeper) {
    if (!touch) return;
    auto it = active_.find(touch->getId());
    // A touch that is over may share its id with a newer one, which must not lose its holders.
    if (it == active_.end() || it->second.touch != touch) return;
    std::vector<TouchHandler*> others;
    for (TouchHandler* handler : it->second.holders) {
        if (handler != keeper) others.push_back(handler);
    }
    // Trimmed before the callbacks, so a move arriving during them no longer reaches the cancelled
    // handlers. The touch itself stays active; a null keeper, or one that is not a holder, leaves
    // it with none.
    it->second.holders.erase(std::remove_if(it->second.holders.begin(), it->second.holders.end(),
                                            [keeper](TouchHandler* h) { return h != keeper; }),
                             it->second.holders.end());
    // A callback may end this touch and drop the router's reference while others still wait for
    // their call.
    touch->retain();
    for (TouchHandler* handler : others) {
        if (hasHandler(handler)) handler->touchCancelled(touch);
    }
    touch->release();
}

void TouchRouter::touchesBegan(int count, const int* ids, const float* xs, const float* ys) {
    for (int i = 0; i < count; ++i) begin(ids[i], Vec2{xs[i], ys[i]});
}

void TouchRouter::touchesMoved(int count, const int* ids, const float* xs, const float* ys) {
    // Points are handled one by one, so while a callback runs for the first finger, later fingers
    // of the batch still have their old positions.
    for (int i = 0; i < count; ++i) follow(Phase::Moved, ids[i], Vec2{xs[i], ys[i]});
}

void TouchRouter::touchesEnded(int count, const int* ids, const float* xs, const float* ys) {
    for (int i = 0; i < count; ++i) follow(Phase::Ended, ids[i], Vec2{xs[i], ys[i]});
}

void TouchRouter::touchesCancelled(int count, const int* ids, const float* xs, const float* ys) {
    for (int i = 0; i < count; ++i) follow(Phase::Cancelled, ids[i], Vec2{xs[i], ys[i]});
}

}  // namespace eng
