#pragma once
// Runs actions on nodes: one pass per frame over every target in the order
// they got their first action, each target's actions in the order they were
// run. The runner holds a reference to each running action and to its target
// while the target has actions. The actions of a node that is not running are
// not stepped. A finished action gets stop() once and is then released.
//
// Inside a step (or a stop) an action may stop itself or other actions, run new
// ones, or remove its target: stopped actions are never stepped again, and what
// leaves the runner is released only after the pass, through the autorelease
// pool, so no action or target dies while one of its calls is on the stack.
// Actions run during a pass take their first step in the next one.
#include <cstddef>
#include <unordered_map>
#include <vector>

namespace eng {

class Node;
class NodeAction;

class ActionRunner {
public:
    ActionRunner() = default;
    // Lets go of every action and target without stopping them (teardown).
    ~ActionRunner();
    ActionRunner(const ActionRunner&) = delete;
    ActionRunner& operator=(const ActionRunner&) = delete;

    // Starts action on target and steps it from the next pass on. False, and
    // nothing done, for a null action or target, or an action that is running.
    bool addAction(NodeAction* action, Node* target);
    // Stops a running action and lets it go; nothing for one that is not running.
    void removeAction(NodeAction* action);
    // The first running action of target with the tag.
    void removeActionByTag(int tag, Node* target);
    // Stops every action target has now (actions run meanwhile stay).
    void removeAllActionsFromTarget(Node* target);
    NodeAction* getActionByTag(int tag, Node* target) const;
    size_t getRunningActionCount(const Node* target) const;
    // Targets that have actions.
    size_t targetCount() const { return elements_.size(); }

    // One pass: steps every action of every running target once.
    void update(float dt);

private:
    struct Element {
        Node* target;
        std::vector<NodeAction*> actions;  // null where one left during a pass
        bool dead = false;                 // left the map; freed at the next sweep
    };

    Element* find(const Node* target) const;
    // Takes the action at index out of the element, stops it and lets it go.
    void detach(Element* element, size_t index, bool callStop);
    // Drops the element of target once it has no actions (not during a pass).
    void dropIfEmpty(Node* target);
    // After a pass: closes the gaps and drops emptied elements.
    void sweep();

    std::unordered_map<const Node*, Element*> elements_;
    std::vector<Element*> order_;
    bool updating_ = false;
};

}  // namespace eng
