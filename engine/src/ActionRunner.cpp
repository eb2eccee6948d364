#include "eng/ActionRunner.h"
#include "eng/ErrorLog.h"

#include <algorithm>
#include <cstdio>

#include "eng/Node.h"
#include "eng/NodeAction.h"

namespace eng {

ActionRunner::~ActionRunner() {
    for (Element* element : order_) {
        if (!element->dead) {
            for (NodeAction* action : element->actions) {
                if (!action) continue;
                action->running_ = false;
                action->runnerTarget_ = nullptr;
                action->release();
            }
            element->target->release();
        }
        delete element;
    }
}

ActionRunner::Element* ActionRunner::find(const Node* target) const {
    auto found = elements_.find(target);
    return found == elements_.end() ? nullptr : found->second;
}

bool ActionRunner::addAction(NodeAction* action, Node* target) {
    if (!action || !target) return false;
    if (action->running_) {
        LogErrorf("eng::ActionRunner: action %llu is running already",
                     static_cast<unsigned long long>(action->objectId()));
        return false;
    }
    Element* element = find(target);
    if (!element) {
        target->retain();
        element = new Element{target, {}};
        elements_.emplace(target, element);
        order_.push_back(element);
    }
    action->retain();
    action->running_ = true;
    action->runnerTarget_ = target;
    element->actions.push_back(action);
    action->startWithTarget(target);
    return true;
}

void ActionRunner::detach(Element* element, size_t index, bool callStop) {
    NodeAction* action = element->actions[index];
    Node* target = element->target;
    // Out of the list first, so whatever its stop() calls finds it gone.
    if (updating_) element->actions[index] = nullptr;
    else element->actions.erase(element->actions.begin() + static_cast<std::ptrdiff_t>(index));
    action->running_ = false;
    action->runnerTarget_ = nullptr;
    if (callStop) action->stop();
    // It may be inside its own step: let it go after the pass.
    action->autorelease();
    // stop() may have changed the element: look it up again.
    dropIfEmpty(target);
}

void ActionRunner::dropIfEmpty(Node* target) {
    if (updating_) return;
    Element* element = find(target);
    if (!element || !element->actions.empty()) return;
    elements_.erase(target);
    element->dead = true;
    // The target may be inside one of its own calls (cleanup).
    target->autorelease();
}

void ActionRunner::removeAction(NodeAction* action) {
    if (!action || !action->running_) return;
    Element* element = find(action->runnerTarget_);
    if (!element) return;
    auto at = std::find(element->actions.begin(), element->actions.end(), action);
    if (at != element->actions.end()) detach(element, static_cast<size_t>(at - element->actions.begin()), true);
}

void ActionRunner::removeActionByTag(int tag, Node* target) {
    Element* element = find(target);
    if (!element || tag == NodeAction::kInvalidTag) return;
    for (size_t i = 0; i < element->actions.size(); ++i) {
        NodeAction* action = element->actions[i];
        if (action && action->getTag() == tag) {
            detach(element, i, true);
            return;
        }
    }
}

void ActionRunner::removeAllActionsFromTarget(Node* target) {
    Element* element = find(target);
    if (!element) return;
    // What the target has now; each stop() may change the list.
    std::vector<NodeAction*> leaving;
    for (NodeAction* action : element->actions) {
        if (!action) continue;
        action->retain();
        leaving.push_back(action);
    }
    for (NodeAction* action : leaving) {
        if (Element* current = find(target)) {
            auto at = std::find(current->actions.begin(), current->actions.end(), action);
            if (at != current->actions.end()) detach(current, static_cast<size_t>(at - current->actions.begin()), true);
        }
        action->release();
    }
}

NodeAction* ActionRunner::getActionByTag(int tag, Node* target) const {
    const Element* element = find(target);
    if (!element || tag == NodeAction::kInvalidTag) return nullptr;
    for (NodeAction* action : element->actions) {
        if (action && action->getTag() == tag) return action;
    }
    return nullptr;
}

size_t ActionRunner::getRunningActionCount(const Node* target) const {
    const Element* element = find(target);
    if (!element) return 0;
    return static_cast<size_t>(std::count_if(element->actions.begin(), element->actions.end(),
                                             [](const NodeAction* action) { return action != nullptr; }));
}

void ActionRunner::update(float dt) {
    if (updating_) return;  // a step that drives the frame again steps nothing twice
    updating_ = true;
    // Targets and actions added during the pass wait for the next one.
    const size_t targets = order_.size();
    for (size_t i = 0; i < targets; ++i) {
        Element* element = order_[i];
        if (element->dead) continue;
        const size_t count = element->actions.size();
        for (size_t j = 0; j < count; ++j) {
            NodeAction* action = element->actions[j];
            if (!action) continue;
            if (!action->getTarget()) {
                // Stopped behind the runner's back: it has had its stop().
                detach(element, j, false);
                continue;
            }
            // The target stays alive through the pass (the element holds it), but
            // an earlier step may have taken it off the stage.
            if (!element->target->isRunning()) continue;
            action->step(dt);
            if (element->actions[j] != action) continue;  // stopped during its step
            if (!action->getTarget()) detach(element, j, false);  // stopped itself directly
            else if (action->isDone()) detach(element, j, true);
        }
    }
    updating_ = false;
    sweep();
}

void ActionRunner::sweep() {
    for (Element* element : order_) {
        if (element->dead) continue;
        auto& actions = element->actions;
        actions.erase(std::remove(actions.begin(), actions.end(), nullptr), actions.end());
        if (actions.empty()) dropIfEmpty(element->target);
    }
    auto firstDead = std::stable_partition(order_.begin(), order_.end(), [](const Element* e) { return !e->dead; });
    for (auto it = firstDead; it != order_.end(); ++it) delete *it;
    order_.erase(firstDead, order_.end());
}

}  // namespace eng
