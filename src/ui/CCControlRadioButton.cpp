/*
 * Lets a radio button that becomes selected deselect its siblings. Buttons join a group in the
 * shared manager when constructed and leave it when destroyed. The manager calls
 * setSelected(false) on the other selected buttons with the same group and parent, and they send
 * value changed before the newly selected button does.
 */
#include "ui/CCControlRadioButton.h"

#include <algorithm>

CCControlRadioButton* CCControlRadioButton::create(eng::Node* label, eng::Node* background, eng::Node* selected) {
    auto* button = new CCControlRadioButton();
    button->autorelease();
    button->setUp(label, background, selected);
    return button;
}

CCControlRadioButton* CCControlRadioButton::create() {
    auto* button = new CCControlRadioButton();
    button->autorelease();
    return button;
}

CCControlRadioButton::CCControlRadioButton() {
    CCControlRadioButtonManager::sharedRadioManager()->registerRadioButton(group_, this);
}

CCControlRadioButton::~CCControlRadioButton() {
    CCControlRadioButtonManager::sharedRadioManager()->removeRadioButton(group_, this);
}

void CCControlRadioButton::setSelected(bool selected) {
    if (selected == isSelected()) return;
    retain();
    applySelection(selected);
    // The deselected buttons re-enter setSelected with false, which skips this call, so the round
    // does not start again from them.
    if (selected) CCControlRadioButtonManager::sharedRadioManager()->selectRadioButton(group_, this);
    sendActionsForControlEvents(kValueChanged, nullptr);
    release();
}

void CCControlRadioButton::toggleByTouch() {
    // Touching a selected button changes nothing. No event is sent here because setSelected sends
    // it.
    if (!isSelected()) setSelected(true);
}

void CCControlRadioButton::setGroupID(int group) {
    if (group == group_) return;
    CCControlRadioButtonManager* manager = CCControlRadioButtonManager::sharedRadioManager();
    // Leaving needs the old number, so this comes before group_ changes; the destructor later
    // removes the button by the new one.
    manager->removeRadioButton(group_, this);
    group_ = group;
    manager->registerRadioButton(group_, this);
}

CCControlRadioButtonManager* CCControlRadioButtonManager::sharedRadioManager() {
    // Never deleted, so a button destroyed during shutdown can still leave its group.
    static CCControlRadioButtonManager* manager = new CCControlRadioButtonManager();
    return manager;
}

void CCControlRadioButtonManager::registerRadioButton(int group, CCControlRadioButton* button) {
    std::vector<CCControlRadioButton*>& members = groups_[group];
    if (std::find(members.begin(), members.end(), button) == members.end()) members.push_back(button);
}

void CCControlRadioButtonManager::removeRadioButton(int group, CCControlRadioButton* button) {
    auto it = groups_.find(group);
    if (it == groups_.end()) return;
    it->second.erase(std::remove(it->second.begin(), it->second.end(), button), it->second.end());
    // Emptied groups are erased, so the map holds only groups with members.
    if (it->second.empty()) groups_.erase(it);
}

void CCControlRadioButtonManager::selectRadioButton(int group, CCControlRadioButton* button) {
    auto it = groups_.find(group);
    // A button selected before it has a parent deselects no others.
    if (it == groups_.end() || !button->getParent()) return;
    // A copy: deselecting calls scripts, which may create or destroy buttons.
    const std::vector<CCControlRadioButton*> members = it->second;
    for (CCControlRadioButton* other : members) {
        if (other == button || !other->isSelected() || other->getParent() != button->getParent()) continue;
        // Still a member (and so alive)?
        auto now = groups_.find(group);
        if (now == groups_.end() || std::find(now->second.begin(), now->second.end(), other) == now->second.end())
            continue;
        other->setSelected(false);
    }
}

size_t CCControlRadioButtonManager::groupSize(int group) const {
    auto it = groups_.find(group);
    return it == groups_.end() ? 0 : it->second.size();
}
