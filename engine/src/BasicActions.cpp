/*
 * Node actions that move, scale, wait, chain and call back, all built on TimedAction. The move and
 * scale actions record the node's state in startWithTarget() and work out each update from that
 * record and the progress, so rounding does not pile up from frame to frame. SequenceAction drives
 * its parts itself and hands leftover time from one to the next, while CallAction fires once per
 * start. The create() functions return autoreleased objects, so a caller that keeps one must
 * retain it. Copies are made from the configured values, not from a run in progress.
 */
#include "eng/BasicActions.h"

#include <algorithm>
#include <utility>

#include "eng/Node.h"
#include "eng/ScriptEngineProtocol.h"

namespace eng {

// --- MoveByAction ---

MoveByAction* MoveByAction::create(float duration, float dx, float dy) {
    auto* action = new MoveByAction(duration, dx, dy);
    action->autorelease();
    return action;
}

void MoveByAction::startWithTarget(Node* target) {
    TimedAction::startWithTarget(target);
    if (target) start_ = target->getPosition();
}

// Sets an absolute position: from x 100 with a delta of 40, progress 0.25 gives 110. A position
// set by other code during the move is therefore overwritten at the next update.
void MoveByAction::update(float progress) {
    if (Node* target = getTarget()) target->setPosition(start_.x + delta_.x * progress, start_.y + delta_.y * progress);
}

NodeAction* MoveByAction::copyWithZone() {
    MoveByAction* copy = create(getDuration(), delta_.x, delta_.y);
    copySettingsTo(copy);
    return copy;
}

// --- ScaleToAction ---

ScaleToAction* ScaleToAction::create(float duration, float sx, float sy) {
    auto* action = new ScaleToAction(duration, sx, sy);
    action->autorelease();
    return action;
}

// The starting scale is read here and not in create(), so a restarted action begins from whatever
// scale the node has by then.
void ScaleToAction::startWithTarget(Node* target) {
    TimedAction::startWithTarget(target);
    if (target) start_ = Vec2{target->getScaleX(), target->getScaleY()};
}

void ScaleToAction::update(float progress) {
    if (Node* target = getTarget())
        target->setScale(start_.x + (end_.x - start_.x) * progress, start_.y + (end_.y - start_.y) * progress);
}

NodeAction* ScaleToAction::copyWithZone() {
    ScaleToAction* copy = create(getDuration(), end_.x, end_.y);
    copySettingsTo(copy);
    return copy;
}

// --- MoveToAction ---

MoveToAction* MoveToAction::create(float duration, float x, float y) {
    auto* action = new MoveToAction(duration, x, y);
    action->autorelease();
    return action;
}

void MoveToAction::startWithTarget(Node* target) {
    TimedAction::startWithTarget(target);
    if (target) start_ = target->getPosition();
}

void MoveToAction::update(float progress) {
    if (Node* target = getTarget())
        target->setPosition(start_.x + (end_.x - start_.x) * progress, start_.y + (end_.y - start_.y) * progress);
}

NodeAction* MoveToAction::copyWithZone() {
    MoveToAction* copy = create(getDuration(), end_.x, end_.y);
    copySettingsTo(copy);
    return copy;
}

// --- DelayAction ---

DelayAction* DelayAction::create(float duration) {
    auto* action = new DelayAction(duration);
    action->autorelease();
    return action;
}

NodeAction* DelayAction::copyWithZone() {
    DelayAction* copy = create(getDuration());
    copySettingsTo(copy);
    return copy;
}

// --- SequenceAction ---

namespace {

// Parts that are not TimedActions and negative durations count as zero: 1, -2 and 0.5 make 1.5.
float TotalDuration(const std::vector<NodeAction*>& parts) {
    float total = 0;
    for (NodeAction* part : parts) {
        if (auto* timed = dynamic_cast<TimedAction*>(part)) total += std::max(0.0f, timed->getDuration());
    }
    return total;
}

// How far a finished part ran past its end: time the next part can use.
float Overshoot(NodeAction* part) {
    // An elapsed time of 0.75 in a part lasting 0.5 leaves 0.25. An untimed part reports no
    // leftover.
    auto* timed = dynamic_cast<TimedAction*>(part);
    return timed ? std::max(0.0f, timed->getElapsed() - std::max(0.0f, timed->getDuration())) : 0.0f;
}

}  // namespace

// Null for an empty list, a null part, a running part or the same part twice; nothing has been
// retained by then.
SequenceAction* SequenceAction::create(const std::vector<NodeAction*>& parts) {
    if (parts.empty()) return nullptr;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (!parts[i] || parts[i]->isRunning()) return nullptr;
        // One object cannot be two parts at once: each part keeps its own clock.
        if (std::find(parts.begin(), parts.begin() + static_cast<std::ptrdiff_t>(i), parts[i]) !=
            parts.begin() + static_cast<std::ptrdiff_t>(i))
            return nullptr;
    }
    auto* action = new SequenceAction(parts);
    action->autorelease();
    return action;
}

// The base is initialised before parts_, so TotalDuration() reads the vector before std::move
// empties it.
SequenceAction::SequenceAction(std::vector<NodeAction*> parts) : TimedAction(TotalDuration(parts)), parts_(std::move(parts)) {
    for (NodeAction* part : parts_) part->retain();
}

SequenceAction::~SequenceAction() {
    for (NodeAction* part : parts_) part->release();
}

// Only rewinds; the first part is started by the next step(), which sees partStarted_ false.
void SequenceAction::startWithTarget(Node* target) {
    TimedAction::startWithTarget(target);
    current_ = 0;
    partStarted_ = false;
}

void SequenceAction::step(float dt) {
    // Held, so a part that stops this sequence (or removes its target) cannot free it meanwhile.
    retain();
    float budget = advance(dt);
    // Several parts can finish in one step. With parts of 0.5 and 1 and a budget of 0.75, the
    // first takes it all, overshoots by 0.25, and the second starts and gets that 0.25.
    // getTarget() is tested again after each call into a part, because the part may have stopped
    // the sequence.
    while (current_ < parts_.size() && getTarget()) {
        NodeAction* part = parts_[current_];
        if (!partStarted_) {
            partStarted_ = true;
            part->startWithTarget(getTarget());
            part->step(0);  // its first step: time 0
            if (!getTarget()) break;  // the part stopped the sequence
        }
        if (!part->isDone() && budget > 0) {
            part->step(budget);
            if (!getTarget()) break;
            budget = Overshoot(part);
        }
        if (!part->isDone()) break;
        // The sequence moves on before the part's stop() runs, so if that call stops the sequence,
        // stop() below does not stop the same part twice.
        partStarted_ = false;
        ++current_;
        part->stop();
        // A part done at its first step used none of the budget: it all goes on.
    }
    release();
}

void SequenceAction::stop() {
    // Only a part that has started is stopped. current_ goes to the end first, so a nested step()
    // or stop() finds nothing left to do.
    if (partStarted_ && current_ < parts_.size()) {
        partStarted_ = false;
        NodeAction* part = parts_[current_];
        current_ = parts_.size();
        part->stop();
    }
    TimedAction::stop();
}

// Copies each part as well, since a part keeps its own clock and cannot serve two sequences. One
// part that cannot be copied makes the whole copy null.
NodeAction* SequenceAction::copyWithZone() {
    std::vector<NodeAction*> copies;
    for (NodeAction* part : parts_) {
        NodeAction* copy = part->copyWithZone();
        if (!copy) return nullptr;
        copies.push_back(copy);
    }
    SequenceAction* copy = create(copies);
    if (copy) copySettingsTo(copy);
    return copy;
}

// --- CallAction ---

struct CallAction::ScriptHandler {
    // Held through a shared_ptr by an action and its copies, so the script handler is removed
    // once, when the last of them goes.
    int id;
    explicit ScriptHandler(int handler) : id(handler) {}
    ~ScriptHandler() {
        if (ScriptEngineProtocol* engine = ScriptEngineManager::getScriptEngine()) engine->removeScriptHandler(id);
    }
};

CallAction* CallAction::create(std::function<void(Node*)> function) {
    auto* action = new CallAction();
    action->function_ = std::move(function);
    action->autorelease();
    return action;
}

CallAction* CallAction::createWithScriptHandler(int handler) {
    auto* action = new CallAction();
    if (handler != 0) action->handler_ = std::make_shared<ScriptHandler>(handler);
    action->autorelease();
    return action;
}

int CallAction::getScriptHandler() const {
    return handler_ ? handler_->id : 0;
}

void CallAction::startWithTarget(Node* target) {
    TimedAction::startWithTarget(target);
    called_ = false;
}

void CallAction::update(float) {
    if (called_) return;
    // Set before the calls, so an update() reached from inside the callback does not fire it
    // again.
    called_ = true;
    Node* target = getTarget();
    if (function_) function_(target);
    if (handler_) {
        if (ScriptEngineProtocol* engine = ScriptEngineManager::getScriptEngine()) {
            engine->executeCallFuncActionEvent(handler_->id, target);
        }
    }
}

NodeAction* CallAction::copyWithZone() {
    auto* copy = new CallAction();
    copy->function_ = function_;
    copy->handler_ = handler_;
    copySettingsTo(copy);
    copy->autorelease();
    return copy;
}

}  // namespace eng
