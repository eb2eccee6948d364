/*
 * Sends simulated touches to check and radio buttons in a running scene and compares the integer
 * events they report, in order, with an expected log. The fixture sets the scene running and steps
 * the main loop once before each test body. Buttons made by its helper append to one shared log; a
 * test clears it between steps, so an expected list covers just the touches since the last clear.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "eng/FrameDriver.h"
#include "eng/Node.h"
#include "eng/TouchRouter.h"
#include "ui/CCControlCheckButton.h"
#include "ui/CCControlRadioButton.h"

namespace {

using Log = std::vector<std::string>;

class ToggleButtonTest : public ::testing::Test {
protected:
    void SetUp() override {
        scene = eng::Scene::create();
        eng::FrameDriver::shared()->runWithScene(scene);
        eng::FrameDriver::shared()->mainLoop();
    }
    void TearDown() override {
        // Drained while the driver still exists, so that objects whose last reference is in the
        // pool die before the driver does.
        eng::AutoreleasePool::current().drain();
        eng::FrameDriver::destroy();
    }
    // A 100 x 50 button centred at (x, y) of parent, logging "<name> <event>".
    template <class Button>
    Button* add(eng::Node* parent, const std::string& name, float x, float y) {
        Button* button = Button::create();
        button->setPreferredSize(100, 50);
        button->setPosition(x, y);
        parent->addChild(button);
        // The name is captured by value because callers pass literals, and the temporary string
        // behind the reference ends with the call to add.
        button->setEventListener([this, name](int event, eng::ControlBase*, eng::Touch*) {
            log.push_back(name + " " + std::to_string(event));
        });
        return button;
    }
    // Window pixels: the frame is the default 960 x 640 without a GL view.
    void touch(void (eng::TouchRouter::*phase)(int, const int*, const float*, const float*), float x, float y,
               int id = 0) {
        const float wy = y;
        (eng::FrameDriver::shared()->getTouchRouter()->*phase)(1, &id, &x, &wy);
    }
    eng::Scene* scene = nullptr;
    Log log;
};

TEST_F(ToggleButtonTest, CheckButtonTogglesAtTouchDownAndACancelUndoesIt) {
    auto* check = add<CCControlCheckButton>(scene, "check", 100, 100);
    touch(&eng::TouchRouter::touchesBegan, 100, 100);
    EXPECT_TRUE(check->isSelected());
    EXPECT_EQ(check->getState(), eng::ControlBase::kStateSelected);
    touch(&eng::TouchRouter::touchesEnded, 100, 100);
    EXPECT_EQ(log, (Log{"check 256"}));

    // The next touch deselects at once; one that is cancelled leaves it not selected.
    log.clear();
    touch(&eng::TouchRouter::touchesBegan, 100, 100);
    touch(&eng::TouchRouter::touchesCancelled, 100, 100);
    EXPECT_EQ(log, (Log{"check 256", "check 128"}));
    log.clear();
    // The button starts not selected: touch-down selects it (first 256), the cancel takes that
    // back (second 256) and then reports 128. The cancel before this one gave no second 256, so
    // that deselection stood.
    touch(&eng::TouchRouter::touchesBegan, 100, 100);
    touch(&eng::TouchRouter::touchesCancelled, 100, 100);
    EXPECT_FALSE(check->isSelected());
    EXPECT_EQ(check->getState(), eng::ControlBase::kStateNormal);
    EXPECT_EQ(log, (Log{"check 256", "check 256", "check 128"}));
}

TEST_F(ToggleButtonTest, RadioGroupsSelectOneUnderTheSameParent) {
    auto* a = add<CCControlRadioButton>(scene, "A", 100, 100);
    auto* b = add<CCControlRadioButton>(scene, "B", 300, 100);
    eng::Node* other = eng::Node::create();
    scene->addChild(other);
    auto* c = add<CCControlRadioButton>(other, "C", 500, 100);
    a->setSelected(true);
    // A and C are now both selected, one under each parent; the clear drops the events this set-up
    // caused.
    c->setSelected(true);
    log.clear();
    touch(&eng::TouchRouter::touchesBegan, 300, 100);
    touch(&eng::TouchRouter::touchesEnded, 300, 100);
    EXPECT_TRUE(b->isSelected());
    EXPECT_FALSE(a->isSelected());
    EXPECT_TRUE(c->isSelected()) << "another parent's button stays";
    // The button losing the selection reports before the one gaining it.
    EXPECT_EQ(log, (Log{"A 256", "B 256"}));

    // A touch on a selected radio button changes nothing.
    log.clear();
    touch(&eng::TouchRouter::touchesBegan, 300, 100);
    touch(&eng::TouchRouter::touchesEnded, 300, 100);
    EXPECT_TRUE(log.empty());

    // Out of group 1, a button is left alone.
    b->setGroupID(2);
    EXPECT_EQ(b->getGroupID(), 2);
    a->setSelected(true);
    EXPECT_TRUE(b->isSelected());
    b->resetRadioButton();
    EXPECT_FALSE(b->isSelected());
}

TEST_F(ToggleButtonTest, DestroyedRadioButtonsLeaveTheirGroup) {
    CCControlRadioButtonManager* manager = CCControlRadioButtonManager::sharedRadioManager();
    // The manager is shared and may already hold buttons, so the checks below are relative to this
    // count.
    const size_t before = manager->groupSize(1);
    auto* a = add<CCControlRadioButton>(scene, "A", 100, 100);
    auto* b = add<CCControlRadioButton>(scene, "B", 300, 100);
    a->setSelected(true);
    EXPECT_EQ(manager->groupSize(1), before + 2);
    a->removeFromParent();
    // The pool can hold a reference after the parent has let go, so the count is read only after
    // the drain. The pointer a must not be used from here on.
    eng::AutoreleasePool::current().drain();  // a dies
    EXPECT_EQ(manager->groupSize(1), before + 1);
    b->setSelected(true);  // the registry no longer holds a
    EXPECT_TRUE(b->isSelected());
    manager->removeRadioButton(7, b);  // not in group 7: nothing
    EXPECT_EQ(manager->groupSize(1), before + 1);
}

}  // namespace
