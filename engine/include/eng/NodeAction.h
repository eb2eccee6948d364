#pragma once
// Actions: work done on a node over frames, stepped once per frame by the frame
// driver's action runner while the node is running.
//
// NodeAction is the untimed base: a tag, the target it runs on, and the steps
// the runner calls (startWithTarget when it is run, step(dt) every frame, stop
// once when it finishes or is stopped). TimedAction adds a duration: its first
// step counts as time 0 and later steps add their dt, and it reports its
// progress (0 to 1) to update().
#include "eng/Ref.h"

namespace eng {

class Node;

class NodeAction : public Ref {
public:
    static constexpr int kInvalidTag = -1;

    ~NodeAction() override = default;
    const char* ScriptTypeName() const override { return "NodeAction"; }

    int getTag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }
    // The node it runs on; null before it starts and after it stops.
    Node* getTarget() const { return target_; }
    // True from the moment it is run on a node until it leaves the runner.
    bool isRunning() const { return running_; }

    virtual void startWithTarget(Node* target);
    // One frame's worth of work; may stop this or other actions, or remove the target.
    virtual void step(float dt) {}
    // The progress hook of timed actions, 0 to 1; nothing here.
    virtual void update(float progress) {}
    // Forgets the target. Subclasses undo what they did, then call this.
    virtual void stop();
    // An untimed action with no work of its own is done at once.
    virtual bool isDone() const { return true; }
    // An autoreleased copy that has not started; null when it cannot be copied.
    virtual NodeAction* copyWithZone();

protected:
    NodeAction() = default;
    // The tag goes to copies too.
    void copySettingsTo(NodeAction* copy) const { copy->tag_ = tag_; }

private:
    friend class ActionRunner;
    int tag_ = kInvalidTag;
    Node* target_ = nullptr;
    Node* runnerTarget_ = nullptr;  // the node the runner keeps it under while running
    bool running_ = false;
};

class TimedAction : public NodeAction {
public:
    // A timed action with no work of its own: it only waits (autoreleased).
    static TimedAction* create(float duration);
    const char* ScriptTypeName() const override { return "TimedAction"; }

    float getDuration() const { return duration_; }
    void setDuration(float seconds) { duration_ = seconds; }
    // Seconds since the first step.
    float getElapsed() const { return elapsed_; }

    void startWithTarget(Node* target) override;
    // Advances the clock (0 on the first step, then + dt) and calls update(progress).
    void step(float dt) override;
    bool isDone() const override { return elapsed_ >= duration_; }
    NodeAction* copyWithZone() override;

protected:
    explicit TimedAction(float duration) : duration_(duration) {}
    // Advances the clock as step does; returns the time added.
    float advance(float dt);
    // For a step of its own that keeps time by other rules (isDone reads it).
    void setElapsed(float seconds) { elapsed_ = seconds; }
    // elapsed / duration within 0 to 1; 1 for a duration of 0 or less.
    float progress() const;

private:
    float duration_ = 0;
    float elapsed_ = 0;
    bool firstTick_ = true;
};

}  // namespace eng
