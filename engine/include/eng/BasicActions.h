#pragma once
// The plain timed actions: a move by an offset, a wait, a sequence of actions
// one after the other, and a call of a function or script handler.
#include <functional>
#include <memory>
#include <vector>

#include "eng/Geometry.h"
#include "eng/NodeAction.h"

namespace eng {

// Moves the target by (dx, dy) over the duration, from where it was when it started.
class MoveByAction : public TimedAction {
public:
    static MoveByAction* create(float duration, float dx, float dy);
    const char* ScriptTypeName() const override { return "MoveByAction"; }
    void startWithTarget(Node* target) override;
    void update(float progress) override;
    NodeAction* copyWithZone() override;

private:
    MoveByAction(float duration, float dx, float dy) : TimedAction(duration), delta_{dx, dy} {}
    Vec2 delta_;
    Vec2 start_;
};

// Scales the target to (sx, sy) over the duration, from its scale when it started.
class ScaleToAction : public TimedAction {
public:
    static ScaleToAction* create(float duration, float sx, float sy);
    const char* ScriptTypeName() const override { return "ScaleToAction"; }
    void startWithTarget(Node* target) override;
    void update(float progress) override;
    NodeAction* copyWithZone() override;

protected:
    ScaleToAction(float duration, float sx, float sy) : TimedAction(duration), end_{sx, sy} {}

private:
    Vec2 end_;
    Vec2 start_;
};

// Moves the target to (x, y) over the duration, from where it was when it started.
class MoveToAction : public TimedAction {
public:
    static MoveToAction* create(float duration, float x, float y);
    const char* ScriptTypeName() const override { return "MoveToAction"; }
    void startWithTarget(Node* target) override;
    void update(float progress) override;
    NodeAction* copyWithZone() override;

private:
    MoveToAction(float duration, float x, float y) : TimedAction(duration), end_{x, y} {}
    Vec2 end_;
    Vec2 start_;
};

// Waits for its duration.
class DelayAction : public TimedAction {
public:
    static DelayAction* create(float duration);
    const char* ScriptTypeName() const override { return "DelayAction"; }
    NodeAction* copyWithZone() override;

private:
    explicit DelayAction(float duration) : TimedAction(duration) {}
};

// Runs its parts one after the other on its target. Time left over when a part
// ends in a step goes to the next part within the same step. Its duration is
// the sum of its timed parts' durations.
class SequenceAction : public TimedAction {
public:
    // Null without parts, or when a part is null, running, or given twice.
    static SequenceAction* create(const std::vector<NodeAction*>& parts);
    ~SequenceAction() override;
    const char* ScriptTypeName() const override { return "SequenceAction"; }
    const std::vector<NodeAction*>& getParts() const { return parts_; }

    void startWithTarget(Node* target) override;
    void step(float dt) override;
    void stop() override;
    bool isDone() const override { return current_ >= parts_.size(); }
    NodeAction* copyWithZone() override;

private:
    explicit SequenceAction(std::vector<NodeAction*> parts);
    std::vector<NodeAction*> parts_;  // retained
    size_t current_ = 0;
    bool partStarted_ = false;
};

// Calls once, at its first step: a function with the target, or a script
// handler through the script engine's executeCallFuncActionEvent.
class CallAction : public TimedAction {
public:
    static CallAction* create(std::function<void(Node*)> function);
    // The handler is removed from the script engine when the last copy goes.
    static CallAction* createWithScriptHandler(int handler);
    const char* ScriptTypeName() const override { return "CallAction"; }
    int getScriptHandler() const;

    void startWithTarget(Node* target) override;
    void update(float progress) override;
    NodeAction* copyWithZone() override;

private:
    struct ScriptHandler;
    CallAction() : TimedAction(0) {}
    std::function<void(Node*)> function_;
    std::shared_ptr<ScriptHandler> handler_;
    bool called_ = false;
};

}  // namespace eng
