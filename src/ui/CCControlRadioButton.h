#pragma once
// A check button of a group: selecting one deselects the others of its group
// under the same parent.
#include <map>
#include <vector>

#include "ui/CCControlCheckButton.h"

class CCControlRadioButton : public CCControlCheckButton {
public:
    static CCControlRadioButton* create(eng::Node* label, eng::Node* background, eng::Node* selected);
    static CCControlRadioButton* create();
    // Leaves its group.
    ~CCControlRadioButton() override;
    const char* ScriptTypeName() const override { return "CCControlRadioButton"; }

    // Sends value changed (256, no touch) whenever the selection changes.
    void setSelected(bool selected) override;
    void setGroupID(int group);
    int getGroupID() const { return group_; }
    void resetRadioButton() { setSelected(false); }

protected:
    CCControlRadioButton();
    void toggleByTouch() override;

private:
    int group_ = 1;
};

// Which radio buttons make up each group. Holds plain pointers: a radio button
// leaves its group when it dies.
class CCControlRadioButtonManager {
public:
    static CCControlRadioButtonManager* sharedRadioManager();
    void registerRadioButton(int group, CCControlRadioButton* button);
    // A button not in the group changes nothing.
    void removeRadioButton(int group, CCControlRadioButton* button);
    // Deselects every other selected button of the group with the same parent.
    void selectRadioButton(int group, CCControlRadioButton* button);
    size_t groupSize(int group) const;

private:
    std::map<int, std::vector<CCControlRadioButton*>> groups_;
};
