// Touch controls for scripts: the control base's handlers, states and touch
// priority, panels and sprite buttons. A bad argument gives nil (false for a
// boolean call) and one level-3 line; nothing raises.
#include <algorithm>

#include "diag/Log.h"
#include "eng/ControlBase.h"
#include "eng/InputBox.h"
#include "eng/SliderBar.h"
#include "script/ScriptObjects.h"
#include "script/ScriptRegistry.h"
#include "script/bindings/BindingHelpers.h"
#include "script/bindings/Bindings.h"
#include "ui/CCControlCheckButton.h"
#include "ui/CCControlClipper.h"
#include "ui/CCControlPanel.h"
#include "ui/CCControlRadioButton.h"
#include "ui/CCScale9SpriteUI.h"
#include "ui/CCControlSpriteButton.h"
#include "ui/PushButton.h"

namespace {

using eng::ControlBase;

// A null object returns zero results, which a Lua caller reads as nil, so a factory that fails
// needs no check of its own at the call site. Otherwise the wrapped object is the one result.
int PushMade(lua_State* L, eng::Ref* object) {
    if (!object) return 0;
    PushScriptObject(L, object);
    return 1;
}

// Returns the number of values pushed, so a getter can end with it. Two calls in a row build a
// four-number result, provided the caller adds the first 2 to the count it returns.
int PushPair(lua_State* L, float a, float b) {
    lua_pushnumber(L, a);
    lua_pushnumber(L, b);
    return 2;
}

// --- ControlBase ---

// setEventHandler(events, f): f(event, control, point) for every bit of events.
int w_Control_setEventHandler(lua_State* L) {
    // Lua hands the receiver of a colon call in as argument 1, so the event mask is at index 2 and
    // the function at index 3.
    auto* self = ToScriptObjectAs<ControlBase>(L, 1);
    if (!self || !IsNumberArgument(L, 2) || !lua_isfunction(L, 3))
        return RefuseCall(L, "ControlBase:setEventHandler", "a control, an event mask and a function expected");
    // Bits outside kAllEvents are dropped before the zero test, so a mask made only of unknown
    // bits is refused just like a mask of 0.
    const int events = IntArgument(L, 2, 0) & ControlBase::kAllEvents;
    if (events == 0) return RefuseCall(L, "ControlBase:setEventHandler", "the event mask has no event bit");
    // ScriptRefFunction is reached only after both refusals above. Moving it up would take a
    // reference to the script function for a call that then installs no handler.
    self->setEventHandler(events, ScriptRefFunction(L, 3));
    return 0;
}

// The mask goes to the control as given. Unlike setEventHandler, this call neither filters it with
// kAllEvents nor refuses a mask of 0.
int w_Control_removeEventHandler(lua_State* L) {
    auto* self = ToScriptObjectAs<ControlBase>(L, 1);
    if (!self || !IsNumberArgument(L, 2))
        return RefuseCall(L, "ControlBase:removeEventHandler", "a control and an event mask expected");
    self->removeEventHandler(IntArgument(L, 2, 0));
    return 0;
}

// The state goes out as an integer, in the same numbering the ...ForState calls take as their
// state argument.
int w_Control_getState(lua_State* L) {
    auto* self = ToScriptObjectAs<ControlBase>(L, 1);
    if (!self) return RefuseCall(L, "ControlBase:getState", "a control expected");
    lua_pushinteger(L, self->getState());
    return 1;
}

// The getter is a template argument and not a runtime value, because Lua needs a plain C function.
// Each member used in the registration table therefore becomes a separate function with no
// upvalues.
template <bool (ControlBase::*Get)() const>
int BoolGetter(lua_State* L) {
    auto* self = ToScriptObjectAs<ControlBase>(L, 1);
    // A boolean is pushed in both cases: the && stops at a null self, so a bad receiver answers
    // false and the member is not called.
    lua_pushboolean(L, self && (self->*Get)());
    // The line is written directly and not through RefuseCall, because the answer is already on
    // the stack and a refusal would add a value of its own.
    if (!self) ScriptLogLine(3, "ControlBase bad argument: a control expected");
    return 1;
}

// Lua truth decides here: a missing argument, nil and false disable the control, while any other
// value enables it. setEnabled(0) therefore enables, since 0 counts as true in Lua.
int w_Control_setEnabled(lua_State* L) {
    auto* self = ToScriptObjectAs<ControlBase>(L, 1);
    if (!self) return RefuseCall(L, "ControlBase:setEnabled", "a control expected");
    self->setEnabled(lua_toboolean(L, 2) != 0);
    return 0;
}

// Follows the same truth rule as setEnabled, so setSelected() with no argument deselects.
int w_Control_setSelected(lua_State* L) {
    auto* self = ToScriptObjectAs<ControlBase>(L, 1);
    if (!self) return RefuseCall(L, "ControlBase:setSelected", "a control expected");
    self->setSelected(lua_toboolean(L, 2) != 0);
    return 0;
}

// The receiver and the number share one refusal, so a wrong receiver also logs "a number
// expected".
int w_Control_setTouchPriority(lua_State* L) {
    auto* self = ToScriptObjectAs<ControlBase>(L, 1);
    if (!self || !IsNumberArgument(L, 2)) return RefuseCall(L, "ControlBase:setTouchPriority", "a number expected");
    self->setTouchPriority(IntArgument(L, 2, 0));
    return 0;
}

// Both numbers are checked before the control is touched, so a refused call changes neither the
// size nor the layout.
int w_Control_setContentSize(lua_State* L) {
    auto* self = ToScriptObjectAs<ControlBase>(L, 1);
    if (!self || !IsNumberArgument(L, 2) || !IsNumberArgument(L, 3))
        return RefuseCall(L, "ControlBase:setContentSize", "a width and a height expected");
    self->setContentSize(static_cast<float>(lua_tonumber(L, 2)), static_cast<float>(lua_tonumber(L, 3)));
    // The request comes after the new size is stored, so a layout pass that follows works from
    // that size. Without it, the content would depend on some other change to be laid out again.
    self->needsLayout();
    return 0;
}

// Gives width and height as two results. After a refusal a script that assigns two variables finds
// nil in both, as Lua fills the missing ones.
int w_Control_getContentSize(lua_State* L) {
    auto* self = ToScriptObjectAs<ControlBase>(L, 1);
    if (!self) return RefuseCall(L, "ControlBase:getContentSize", "a control expected");
    return PushPair(L, self->getContentSize().width, self->getContentSize().height);
}

// --- CCControlPanel ---

int w_CCControlPanel_create(lua_State* L) { return PushMade(L, CCControlPanel::create()); }

// --- CCControlClipper ---

int w_CCControlClipper_create(lua_State* L) { return PushMade(L, CCControlClipper::create()); }

// Gives x, y, width and height as four separate numbers and not as a table, so a script has to
// take them in that order.
int w_CCControlClipper_getViewRect(lua_State* L) {
    auto* self = ToScriptObjectAs<CCControlClipper>(L, 1);
    if (!self) return RefuseCall(L, "CCControlClipper:getViewRect", "a clipper expected");
    // The rectangle is held in a local so that all four numbers come from a single getViewRect
    // call.
    const eng::Rect r = self->getViewRect();
    PushPair(L, r.x, r.y);
    // The + 2 accounts for x and y pushed by the call before. The function returns 2 + 2 = 4, and
    // Lua takes the top four stack values as the results.
    return PushPair(L, r.width, r.height) + 2;
}

// --- CCControlSpriteButton ---

// create(label, background) | create(title, font, size) | create(background) | create()
int w_CCControlSpriteButton_create(lua_State* L) {
    // The position of the first real argument is asked for and not assumed, and later arguments
    // are addressed relative to it. A fixed index in this function would break that.
    const int first = FirstArgument(L);
    // Counts the arguments from first to the top of the stack. With first at 2 and the top at 4
    // this gives 3, the title form; with the top at 1 it gives 0, the empty form.
    const int given = lua_gettop(L) - first + 1;
    if (given <= 0) return PushMade(L, CCControlSpriteButton::create());
    // The type of the first argument picks the form. The test is for a real Lua string, so a
    // number in first place does not count as a title: it falls through to the node forms and is
    // refused there.
    if (lua_type(L, first) == LUA_TSTRING) {
        const char* font = StringArgument(L, first + 1);
        // A leading string commits the call to the title form. If the font or the size is missing
        // the call is refused, and no other form is tried.
        if (!font || !IsNumberArgument(L, first + 2))
            return RefuseCall(L, "CCControlSpriteButton:create", "a title, a font name and a size expected");
        return PushMade(L, CCControlSpriteButton::create(StringArgument(L, first), font,
                                                         static_cast<float>(lua_tonumber(L, first + 2))));
    }
    // The meaning of this node depends on the count: alone it is the background, with a second
    // argument it is the label.
    auto* a = ToScriptObjectAs<eng::Node>(L, first);
    if (!a) return RefuseCall(L, "CCControlSpriteButton:create", "a label and a background node expected");
    // The test is on the number of arguments passed, not on whether the second is usable.
    // create(node, nil) counts as two arguments, so it skips this branch and is refused below for
    // lack of a background.
    if (given == 1) return PushMade(L, CCControlSpriteButton::create(a));
    auto* background = ToScriptObjectAs<eng::Node>(L, first + 1);
    if (!background) return RefuseCall(L, "CCControlSpriteButton:create", "a background node expected");
    return PushMade(L, CCControlSpriteButton::create(a, background));
}

// Common receiver check for the sprite button calls. It writes the log line itself, so a caller
// that gets null just returns 0 results; calling RefuseCall as well would log the same mistake
// twice.
CCControlSpriteButton* Button(lua_State* L, const char* function) {
    auto* self = ToScriptObjectAs<CCControlSpriteButton>(L, 1);
    if (!self) CCLog(3, "%s bad argument: a sprite button expected", function);
    return self;
}

// A bad receiver and a successful call both return no results; the log line is the only difference
// a script author can see.
int w_CCControlSpriteButton_setZoomOnTouchDown(lua_State* L) {
    if (auto* self = Button(L, "CCControlSpriteButton:setZoomOnTouchDown")) self->setZoomOnTouchDown(lua_toboolean(L, 2) != 0);
    return 0;
}

// The receiver is judged before the other arguments, so a wrong receiver gives only the line from
// Button and not a second one about the node or the state.
int w_CCControlSpriteButton_setBackgroundSpriteForState(lua_State* L) {
    auto* self = Button(L, "CCControlSpriteButton:setBackgroundSpriteForState");
    auto* sprite = ToScriptObjectAs<eng::Node>(L, 2);
    if (!self) return 0;
    if (!sprite || !IsNumberArgument(L, 3))
        return RefuseCall(L, "CCControlSpriteButton:setBackgroundSpriteForState", "a node and a state expected");
    // kStateNormal is merely the fallback that IntArgument asks for. An omitted state has already
    // been refused above, so leaving it out does not mean the normal state.
    self->setBackgroundSpriteForState(sprite, IntArgument(L, 3, ControlBase::kStateNormal));
    return 0;
}

// Works like setBackgroundSpriteForState, with a text in place of the node. The state is required
// here too.
int w_CCControlSpriteButton_setTitleForState(lua_State* L) {
    auto* self = Button(L, "CCControlSpriteButton:setTitleForState");
    const char* title = StringArgument(L, 2);
    if (!self) return 0;
    if (!title || !IsNumberArgument(L, 3))
        return RefuseCall(L, "CCControlSpriteButton:setTitleForState", "a text and a state expected");
    // The title is passed on as a pointer without a length, unlike the text of an edit box, which
    // is passed with its byte count.
    self->setTitleForState(title, IntArgument(L, 3, ControlBase::kStateNormal));
    return 0;
}

// Both sizes must be numbers before either is used, so the button is never given half of a new
// size.
int w_CCControlSpriteButton_setPreferredSize(lua_State* L) {
    auto* self = Button(L, "CCControlSpriteButton:setPreferredSize");
    if (!self) return 0;
    if (!IsNumberArgument(L, 2) || !IsNumberArgument(L, 3))
        return RefuseCall(L, "CCControlSpriteButton:setPreferredSize", "a width and a height expected");
    self->setPreferredSize(static_cast<float>(lua_tonumber(L, 2)), static_cast<float>(lua_tonumber(L, 3)));
    return 0;
}

// Takes two margins and an optional flag as the third script argument.
int w_CCControlSpriteButton_setMargins(lua_State* L) {
    auto* self = Button(L, "CCControlSpriteButton:setMargins");
    if (!self) return 0;
    if (!IsNumberArgument(L, 2) || !IsNumberArgument(L, 3))
        return RefuseCall(L, "CCControlSpriteButton:setMargins", "two margins expected");
    // The flag defaults to true: absent and nil both count as true, and an explicit false is what
    // turns it off. setMargins(10, 5) passes true, setMargins(10, 5, false) passes false. A plain
    // lua_toboolean would make the short form pass false.
    self->setMargins(static_cast<float>(lua_tonumber(L, 2)), static_cast<float>(lua_tonumber(L, 3)),
                     lua_isnoneornil(L, 4) || lua_toboolean(L, 4));
    return 0;
}

// There is no default of true here, in contrast to the flag of setMargins: calling it without an
// argument switches the setting off.
int w_CCControlSpriteButton_setIsSyncSizeWithSprite(lua_State* L) {
    if (auto* self = Button(L, "CCControlSpriteButton:setIsSyncSizeWithSprite"))
        self->setIsSyncSizeWithSprite(lua_toboolean(L, 2) != 0);
    return 0;
}

// One body serves the four shading calls, with the member to run chosen at compile time. The log
// text names all four, so a line from here does not tell which one the script called.
template <void (CCControlSpriteButton::*Change)()>
int ShadeCall(lua_State* L) {
    if (auto* self = Button(L, "CCControlSpriteButton:ToGray/UnGray/ToRed/UnRed")) (self->*Change)();
    return 0;
}

// Yields nothing both for a bad receiver and for a button without a title label, because PushMade
// turns null into zero results. In the second case no line is logged.
int w_CCControlSpriteButton_getTitleLabel(lua_State* L) {
    auto* self = Button(L, "CCControlSpriteButton:getTitleLabel");
    return self ? PushMade(L, self->getTitleLabel()) : 0;
}

// Title outline and shadow: setIsTitleStroke(b), setTitleStrokeColor(r, g, b),
// setTitleStrokeSize(n) and the same for the shadow, plus its opacity.
template <void (CCControlSpriteButton::*Set)(bool)>
int TitleSwitch(lua_State* L) {
    // Stroke and shadow share this body, so the log line names both setters. A missing argument
    // switches the effect off.
    if (auto* self = Button(L, "CCControlSpriteButton:setIsTitleStroke/setIsTitleShadow")) (self->*Set)(lua_toboolean(L, 2) != 0);
    return 0;
}

// Sets the stroke colour or the shadow colour, depending on the member given. All three components
// are required, and a refusal leaves the old colour in place.
template <void (CCControlSpriteButton::*Set)(eng::Color3B)>
int TitleColour(lua_State* L) {
    auto* self = Button(L, "CCControlSpriteButton:setTitleStrokeColor/setTitleShadowColor");
    if (!self) return 0;
    if (!IsNumberArgument(L, 2) || !IsNumberArgument(L, 3) || !IsNumberArgument(L, 4))
        return RefuseCall(L, "CCControlSpriteButton:setTitleStrokeColor/setTitleShadowColor", "red, green and blue expected");
    // The clamp has to come before the cast, as uint8_t keeps only the low eight bits. A component
    // of 300 becomes 255 here, where a bare cast would give 44, and -5 becomes 0.
    auto byte = [&](int index) { return static_cast<uint8_t>(std::clamp(IntArgument(L, index, 0), 0, 255)); };
    (self->*Set)(eng::Color3B{byte(2), byte(3), byte(4)});
    return 0;
}

// Serves both sizes and the shadow opacity. The value is passed on as a float without a range
// check here, so limits are up to the button's setter.
template <void (CCControlSpriteButton::*Set)(float)>
int TitleNumber(lua_State* L) {
    auto* self = Button(L, "CCControlSpriteButton:setTitleStrokeSize/setTitleShadoweSize/setTitleShadowOpacity");
    if (!self) return 0;
    if (!IsNumberArgument(L, 2))
        return RefuseCall(L, "CCControlSpriteButton:setTitleStrokeSize/setTitleShadoweSize/setTitleShadowOpacity",
                          "a number expected");
    (self->*Set)(static_cast<float>(lua_tonumber(L, 2)));
    return 0;
}

// --- PushButton ---

// create(title, font, size)
int w_PushButton_create(lua_State* L) {
    // Unlike CCControlSpriteButton.create, there is just one form: title, font and size are all
    // required, and a call without arguments is refused.
    const int first = FirstArgument(L);
    const char* title = StringArgument(L, first);
    const char* font = StringArgument(L, first + 1);
    if (!title || !font || !IsNumberArgument(L, first + 2))
        return RefuseCall(L, "PushButton:create", "a title, a font name and a size expected");
    return PushMade(L, PushButton::create(title, font, static_cast<float>(lua_tonumber(L, first + 2))));
}

// Checks the receiver together with the arguments and not through Button, so a sprite button that
// is not a PushButton is refused with the same message as a missing node.
int w_PushButton_setBackgroundForState(lua_State* L) {
    auto* self = ToScriptObjectAs<PushButton>(L, 1);
    auto* background = ToScriptObjectAs<eng::Node>(L, 2);
    if (!self || !background || !IsNumberArgument(L, 3))
        return RefuseCall(L, "PushButton:setBackgroundForState", "a push button, a node and a state expected");
    self->setBackgroundForState(background, IntArgument(L, 3, ControlBase::kStateNormal));
    return 0;
}

// --- CCControlCheckButton, CCControlRadioButton ---

// create(label, background, selected) | create()
template <class Button>
int CreateToggle(lua_State* L, const char* function) {
    // Inside this template, Button is the class parameter and hides the receiver helper of the
    // same name. The helper cannot be called from here by its plain name.
    const int first = FirstArgument(L);
    // A top below first means that no argument was given, the only case that makes an empty
    // toggle.
    if (lua_gettop(L) < first) return PushMade(L, Button::create());
    auto* label = ToScriptObjectAs<eng::Node>(L, first);
    auto* background = ToScriptObjectAs<eng::Node>(L, first + 1);
    auto* selected = ToScriptObjectAs<eng::Node>(L, first + 2);
    // Once any argument is present, all three must be nodes. create(label, background) is refused
    // and does not fall back to the empty form.
    if (!label || !background || !selected) return RefuseCall(L, function, "a label, a background and a selected node expected");
    return PushMade(L, Button::create(label, background, selected));
}

// Supplies the class and the name used in the log line, and gives Lua a plain function to
// register, since CreateToggle takes a second parameter.
int w_CCControlCheckButton_create(lua_State* L) {
    return CreateToggle<CCControlCheckButton>(L, "CCControlCheckButton:create");
}

// The radio button needs its own create, or scripts would reach the check button's through the
// inherited methods and get the wrong class.
int w_CCControlRadioButton_create(lua_State* L) {
    return CreateToggle<CCControlRadioButton>(L, "CCControlRadioButton:create");
}

// Like Button, but requires a radio button, so a check button is turned away although it shares
// the other toggle methods. It has logged by the time it returns null.
CCControlRadioButton* Radio(lua_State* L, const char* function) {
    auto* self = ToScriptObjectAs<CCControlRadioButton>(L, 1);
    if (!self) CCLog(3, "%s bad argument: a radio button expected", function);
    return self;
}

// The group is required: leaving it out is refused, and the 1 passed to IntArgument does not act
// as a default group for scripts.
int w_CCControlRadioButton_setGroupID(lua_State* L) {
    auto* self = Radio(L, "CCControlRadioButton:setGroupID");
    if (!self) return 0;
    if (!IsNumberArgument(L, 2)) return RefuseCall(L, "CCControlRadioButton:setGroupID", "a group number expected");
    self->setGroupID(IntArgument(L, 2, 1));
    return 0;
}

// A wrong receiver gives no value at all, which is nil to the script and so can be told from a
// real group number.
int w_CCControlRadioButton_getGroupID(lua_State* L) {
    auto* self = Radio(L, "CCControlRadioButton:getGroupID");
    if (!self) return 0;
    lua_pushinteger(L, self->getGroupID());
    return 1;
}

// Takes no argument besides the receiver; anything more that a script passes is ignored.
int w_CCControlRadioButton_resetRadioButton(lua_State* L) {
    if (auto* self = Radio(L, "CCControlRadioButton:resetRadioButton")) self->resetRadioButton();
    return 0;
}

// --- CCScale9SpriteUI ---

CCScale9SpriteUI* NineSlice(lua_State* L, const char* function) {
    // Same contract as Button: null means the line is already written, and the caller adds none.
    auto* self = ToScriptObjectAs<CCScale9SpriteUI>(L, 1);
    if (!self) CCLog(3, "%s bad argument: a nine-slice picture expected", function);
    return self;
}

// Makes an empty picture. A script can give it a source later with initWithResCspriteLoader.
int w_CCScale9SpriteUI_create(lua_State* L) { return PushMade(L, CCScale9SpriteUI::create()); }

// Loads at creation. If the factory gives back null, the script receives nil, whereas
// initWithResCspriteLoader reports failure as false.
int w_CCScale9SpriteUI_createWithResCSpriteLoader(lua_State* L) {
    const int first = FirstArgument(L);
    const char* file = StringArgument(L, first);
    const char* animation = StringArgument(L, first + 1);
    if (!file || !animation)
        return RefuseCall(L, "CCScale9SpriteUI:createWithResCSpriteLoader", "file and animation must be strings");
    return PushMade(L, CCScale9SpriteUI::createWithResCSpriteLoader(file, animation));
}

// Gives an existing picture its source and answers true or false, so a script can branch on the
// result.
int w_CCScale9SpriteUI_initWithResCspriteLoader(lua_State* L) {
    auto* self = ToScriptObjectAs<CCScale9SpriteUI>(L, 1);
    const char* file = StringArgument(L, 2);
    const char* animation = StringArgument(L, 3);
    if (!self || !file || !animation) {
        // Logs directly and pushes false, because RefuseCall would hand back nil and this call
        // promises a boolean.
        CCLog(3, "CCScale9SpriteUI:initWithResCspriteLoader bad argument: a picture, a file and an animation name");
        lua_pushboolean(L, 0);
        return 1;
    }
    lua_pushboolean(L, self->initWithResCspriteLoader(file, animation));
    return 1;
}

// Acts on the picture at the time of the call and reports nothing back, not even after a bad
// receiver.
int w_CCScale9SpriteUI_setAliasTexParameters(lua_State* L) {
    if (auto* self = NineSlice(L, "CCScale9SpriteUI:setAliasTexParameters")) self->setAliasTexParameters();
    return 0;
}

// Checks the receiver first and the numbers second, so one call writes at most one line.
int w_CCScale9SpriteUI_setPreferredSize(lua_State* L) {
    auto* self = NineSlice(L, "CCScale9SpriteUI:setPreferredSize");
    if (!self) return 0;
    if (!IsNumberArgument(L, 2) || !IsNumberArgument(L, 3))
        return RefuseCall(L, "CCScale9SpriteUI:setPreferredSize", "a width and a height expected");
    self->setPreferredSize(static_cast<float>(lua_tonumber(L, 2)), static_cast<float>(lua_tonumber(L, 3)));
    return 0;
}

// Gives the insets as x, y, width, height in that order, in the same way as the clipper's view
// rectangle.
int w_CCScale9SpriteUI_getCapInsets(lua_State* L) {
    auto* self = NineSlice(L, "CCScale9SpriteUI:getCapInsets");
    if (!self) return 0;
    const eng::Rect r = self->capInsets();
    PushPair(L, r.x, r.y);
    return PushPair(L, r.width, r.height) + 2;
}

// Gives two numbers, or none for a bad receiver, where NineSlice has already logged.
int w_CCScale9SpriteUI_getOriginalSize(lua_State* L) {
    auto* self = NineSlice(L, "CCScale9SpriteUI:getOriginalSize");
    return self ? PushPair(L, self->getOriginalSize().width, self->getOriginalSize().height) : 0;
}

int w_CCScale9SpriteUI_setColor(lua_State* L) {
    auto* self = NineSlice(L, "CCScale9SpriteUI:setColor");
    if (!self) return 0;
    if (!IsNumberArgument(L, 2) || !IsNumberArgument(L, 3) || !IsNumberArgument(L, 4))
        return RefuseCall(L, "CCScale9SpriteUI:setColor", "three components 0-255 expected");
    // Limits each component before narrowing it, so 256 stays at 255 and does not wrap round to 0.
    auto component = [L](int index) { return static_cast<uint8_t>(std::clamp(IntArgument(L, index, 255), 0, 255)); };
    self->setColor(eng::Color3B{component(2), component(3), component(4)});
    return 0;
}

// Out-of-range numbers are limited, not refused: 400 gives full opacity and -1 gives 0. Only a
// value that is not a number is refused.
int w_CCScale9SpriteUI_setOpacity(lua_State* L) {
    auto* self = NineSlice(L, "CCScale9SpriteUI:setOpacity");
    if (!self) return 0;
    if (!IsNumberArgument(L, 2)) return RefuseCall(L, "CCScale9SpriteUI:setOpacity", "an opacity 0-255 expected");
    self->setOpacity(static_cast<uint8_t>(std::clamp(IntArgument(L, 2, 255), 0, 255)));
    return 0;
}

// Pushes exactly one boolean on every path. A bad receiver is logged by NineSlice and then answers
// false, the same as a picture whose source is not loaded.
int w_CCScale9SpriteUI_isSourceLoaded(lua_State* L) {
    auto* self = NineSlice(L, "CCScale9SpriteUI:isSourceLoaded");
    lua_pushboolean(L, self && self->isSourceLoaded());
    return 1;
}

// --- InputBox ---

eng::InputBox* Box(lua_State* L, const char* function) {
    // Null means the mistake is already logged, as with Button and NineSlice.
    auto* self = ToScriptObjectAs<eng::InputBox>(L, 1);
    if (!self) CCLog(3, "%s bad argument: an edit box expected", function);
    return self;
}

int w_InputBox_create(lua_State* L) {
    const int first = FirstArgument(L);
    // The number checks come first, so the comparisons run only on real numbers. Zero is accepted
    // for either side; a negative width or height is refused.
    if (!IsNumberArgument(L, first) || !IsNumberArgument(L, first + 1) || lua_tonumber(L, first) < 0 ||
        lua_tonumber(L, first + 1) < 0)
        return RefuseCall(L, "InputBox:create", "a width and a height expected");
    return PushMade(L, eng::InputBox::create(static_cast<float>(lua_tonumber(L, first)),
                                             static_cast<float>(lua_tonumber(L, first + 1))));
}

// The callback is set separately from ControlBase's setEventHandler: there is no event mask, and
// the function is argument 2.
int w_InputBox_registerEditBoxScriptHandler(lua_State* L) {
    auto* self = Box(L, "InputBox:registerEditBoxScriptHandler");
    if (!self) return 0;
    if (!lua_isfunction(L, 2)) return RefuseCall(L, "InputBox:registerEditBoxScriptHandler", "a function expected");
    // As in setEventHandler, the reference is taken last, so a refused call leaves none behind.
    self->registerEditBoxScriptHandler(ScriptRefFunction(L, 2));
    return 0;
}

// Takes no function argument, so a script does not need to keep the handler it registered.
int w_InputBox_unregisterEditBoxScriptHandler(lua_State* L) {
    if (auto* self = Box(L, "InputBox:unregisterEditBoxScriptHandler")) self->unregisterEditBoxScriptHandler();
    return 0;
}

int w_InputBox_getText(lua_State* L) {
    auto* self = Box(L, "InputBox:getText");
    if (!self) return 0;
    // The length is passed explicitly, so a text holding a zero byte reaches Lua whole;
    // lua_pushstring would stop at that byte.
    lua_pushlstring(L, self->getText().data(), self->getText().size());
    return 1;
}

int w_InputBox_setText(lua_State* L) {
    auto* self = Box(L, "InputBox:setText");
    // Filled in by StringArgument together with the pointer. It is used only once text is known to
    // be non-null.
    size_t length = 0;
    const char* text = StringArgument(L, 2, &length);
    if (!self) return 0;
    if (!text) return RefuseCall(L, "InputBox:setText", "a string expected");
    // Built from pointer and length for the same reason as in getText: a zero byte inside the text
    // must not cut it short. An empty string is valid and clears the box.
    self->setText(std::string(text, length));
    return 0;
}

// The limit is passed on as an integer without a range check here.
int w_InputBox_setMaxLength(lua_State* L) {
    auto* self = Box(L, "InputBox:setMaxLength");
    if (!self) return 0;
    if (!IsNumberArgument(L, 2)) return RefuseCall(L, "InputBox:setMaxLength", "a number of characters expected");
    self->setMaxLength(IntArgument(L, 2, 0));
    return 0;
}

// --- SliderBar ---

int w_SliderBar_create(lua_State* L) {
    // Expects track, progress and thumb in this order. There is no form without arguments, so all
    // three nodes are needed.
    const int first = FirstArgument(L);
    auto* track = ToScriptObjectAs<eng::Node>(L, first);
    auto* progress = ToScriptObjectAs<eng::Node>(L, first + 1);
    auto* thumb = ToScriptObjectAs<eng::Node>(L, first + 2);
    if (!track || !progress || !thumb) return RefuseCall(L, "SliderBar:create", "a track, a progress and a thumb node expected");
    return PushMade(L, eng::SliderBar::create(track, progress, thumb));
}

// One body for the value and both limits. The three calls also share a log text, so a refusal does
// not say which of them failed.
template <void (eng::SliderBar::*Set)(float)>
int SliderSetter(lua_State* L) {
    auto* self = ToScriptObjectAs<eng::SliderBar>(L, 1);
    if (!self || !IsNumberArgument(L, 2)) return RefuseCall(L, "SliderBar:setValue/setMinimumValue/setMaximumValue", "a slider and a number expected");
    (self->*Set)(static_cast<float>(lua_tonumber(L, 2)));
    return 0;
}

// Returns the slider's float widened to a Lua number, so a value such as 0.1 may not compare equal
// to the same literal in a script.
int w_SliderBar_getValue(lua_State* L) {
    auto* self = ToScriptObjectAs<eng::SliderBar>(L, 1);
    if (!self) return RefuseCall(L, "SliderBar:getValue", "a slider expected");
    lua_pushnumber(L, self->getValue());
    return 1;
}

}  // namespace

// Makes the classes known to Lua and fills their method tables. The keys are the exact names
// scripts call, setTitleShadoweSize included, so respelling one leaves existing scripts calling
// nil.
void OpenControlBinding(lua_State* L) {
    // All type names are declared before any class is registered, so both names in each
    // RegisterClass call below, the class and its base, are already known to tolua.
    for (const char* type : {"Node", "ControlBase", "CCControlPanel", "CCControlSpriteButton", "CCControlCheckButton",
                             "CCControlRadioButton", "PushButton", "CCScale9SpriteUI", "CCControlClipper", "InputBox", "SliderBar"}) tolua_usertype(L, type);
    tolua_module(L, nullptr, 0);
    // A null name opens the global table, so the classes become globals. The call must be paired
    // with the tolua_endmodule at the end, which takes that table off the stack again.
    tolua_beginmodule(L, nullptr);
    // Registered ahead of the controls that build on it. What is listed here, such as setEnabled
    // or getState, is open to every class below that has ControlBase among its bases.
    RegisterClass(L, "ControlBase", "Node",
                  {{"setEventHandler", w_Control_setEventHandler},
                   {"removeEventHandler", w_Control_removeEventHandler},
                   {"getState", w_Control_getState},
                   {"isHighlighted", BoolGetter<&ControlBase::isHighlighted>},
                   {"isSelected", BoolGetter<&ControlBase::isSelected>},
                   {"isEnabled", BoolGetter<&ControlBase::isEnabled>},
                   {"setEnabled", w_Control_setEnabled},
                   {"setSelected", w_Control_setSelected},
                   {"setTouchPriority", w_Control_setTouchPriority},
                   {"setContentSize", w_Control_setContentSize},
                   {"getContentSize", w_Control_getContentSize}});
    RegisterClass(L, "CCControlPanel", "ControlBase", {{"create", w_CCControlPanel_create}});
    RegisterClass(L, "SliderBar", "ControlBase",
                  {{"create", w_SliderBar_create},
                   {"setValue", SliderSetter<&eng::SliderBar::setValue>},
                   {"getValue", w_SliderBar_getValue},
                   {"setMinimumValue", SliderSetter<&eng::SliderBar::setMinimumValue>},
                   {"setMaximumValue", SliderSetter<&eng::SliderBar::setMaximumValue>}});
    // Its handler calls come on top of the inherited setEventHandler, which an input box still
    // has.
    RegisterClass(L, "InputBox", "ControlBase",
                  {{"create", w_InputBox_create},
                   {"registerEditBoxScriptHandler", w_InputBox_registerEditBoxScriptHandler},
                   {"unregisterEditBoxScriptHandler", w_InputBox_unregisterEditBoxScriptHandler},
                   {"getText", w_InputBox_getText},
                   {"setText", w_InputBox_setText},
                   {"setMaxLength", w_InputBox_setMaxLength}});
    RegisterClass(L, "CCControlClipper", "ControlBase",
                  {{"create", w_CCControlClipper_create}, {"getViewRect", w_CCControlClipper_getViewRect}});
    // Must stay ahead of PushButton and the check button, which name it as their base.
    RegisterClass(L, "CCControlSpriteButton", "ControlBase",
                  {{"create", w_CCControlSpriteButton_create},
                   {"setZoomOnTouchDown", w_CCControlSpriteButton_setZoomOnTouchDown},
                   {"setBackgroundSpriteForState", w_CCControlSpriteButton_setBackgroundSpriteForState},
                   {"setTitleForState", w_CCControlSpriteButton_setTitleForState},
                   {"setPreferredSize", w_CCControlSpriteButton_setPreferredSize},
                   {"setMargins", w_CCControlSpriteButton_setMargins},
                   {"setIsSyncSizeWithSprite", w_CCControlSpriteButton_setIsSyncSizeWithSprite},
                   {"getTitleLabel", w_CCControlSpriteButton_getTitleLabel},
                   {"ToGray", ShadeCall<&CCControlSpriteButton::ToGray>},
                   {"UnGray", ShadeCall<&CCControlSpriteButton::UnGray>},
                   {"ToRed", ShadeCall<&CCControlSpriteButton::ToRed>},
                   {"UnRed", ShadeCall<&CCControlSpriteButton::UnRed>},
                   {"setIsTitleStroke", TitleSwitch<&CCControlSpriteButton::setIsTitleStroke>},
                   {"setTitleStrokeColor", TitleColour<&CCControlSpriteButton::setTitleStrokeColor>},
                   {"setTitleStrokeSize", TitleNumber<&CCControlSpriteButton::setTitleStrokeSize>},
                   {"setIsTitleShadow", TitleSwitch<&CCControlSpriteButton::setIsTitleShadow>},
                   {"setTitleShadowColor", TitleColour<&CCControlSpriteButton::setTitleShadowColor>},
                   {"setTitleShadoweSize", TitleNumber<&CCControlSpriteButton::setTitleShadoweSize>},
                   {"setTitleShadowOpacity", TitleNumber<&CCControlSpriteButton::setTitleShadowOpacity>}});
    // Lists just what differs. Titles, margins and shading come from CCControlSpriteButton, while
    // its own create hides the one it would inherit.
    RegisterClass(L, "PushButton", "CCControlSpriteButton",
                  {{"create", w_PushButton_create}, {"setBackgroundForState", w_PushButton_setBackgroundForState}});
    RegisterClass(L, "CCControlCheckButton", "CCControlSpriteButton", {{"create", w_CCControlCheckButton_create}});
    // Its base is the check button, so the order sprite button, check button, radio button has to
    // be kept.
    RegisterClass(L, "CCControlRadioButton", "CCControlCheckButton",
                  {{"create", w_CCControlRadioButton_create},
                   {"setGroupID", w_CCControlRadioButton_setGroupID},
                   {"getGroupID", w_CCControlRadioButton_getGroupID},
                   {"resetRadioButton", w_CCControlRadioButton_resetRadioButton}});
    // A picture and not a control: with Node as its base it has none of the handler, state or
    // touch priority calls.
    RegisterClass(L, "CCScale9SpriteUI", "Node",
                  {{"create", w_CCScale9SpriteUI_create},
                   {"createWithResCSpriteLoader", w_CCScale9SpriteUI_createWithResCSpriteLoader},
                   {"initWithResCspriteLoader", w_CCScale9SpriteUI_initWithResCspriteLoader},
                   {"setAliasTexParameters", w_CCScale9SpriteUI_setAliasTexParameters},
                   {"setPreferredSize", w_CCScale9SpriteUI_setPreferredSize},
                   {"getCapInsets", w_CCScale9SpriteUI_getCapInsets},
                   {"getOriginalSize", w_CCScale9SpriteUI_getOriginalSize},
                   {"setColor", w_CCScale9SpriteUI_setColor},
                   {"setOpacity", w_CCScale9SpriteUI_setOpacity},
                   {"isSourceLoaded", w_CCScale9SpriteUI_isSourceLoaded}});
    tolua_endmodule(L);
}
