// The edit box: keyboard and editing events around the typed text.
#include "eng/InputBox.h"

#include "eng/FrameDriver.h"
#include "eng/ScriptEngineProtocol.h"

namespace eng {
namespace {

// Anything not listed, kReturn included, is labelled as the return event.
const char* EventLabel(int event) {
    switch (event) {
        case InputBox::kWillShow: return "keyboardWillShow";
        case InputBox::kDidShow: return "keyboardDidShow";
        case InputBox::kWillHide: return "keyboardWillHide";
        case InputBox::kDidHide: return "keyboardDidHide";
        case InputBox::kDidBegin: return "editBoxEditingDidBegin";
        case InputBox::kDidEnd: return "editBoxEditingDidEnd";
        case InputBox::kTextChanged: return "editBoxTextChanged";
        default: return "editBoxReturn";
    }
}

// Whether byte c starts a UTF-8 character.
bool StartsCharacter(unsigned char c) {
    // Continuation bytes have the form 10xxxxxx. In C3 A9, one two-byte character, C3 masks to C0
    // and counts, while A9 masks to 80 and doesn't.
    return (c & 0xC0) != 0x80;
}

}  // namespace

InputBox* InputBox::create(float width, float height) {
    auto* box = new InputBox();
    box->setContentSize(width, height);
    box->autorelease();
    return box;
}

InputBox::~InputBox() {
    if (handler_) {
        if (ScriptEngineProtocol* engine = ScriptEngineManager::getScriptEngine()) engine->removeScriptHandler(handler_);
    }
}

void InputBox::registerEditBoxScriptHandler(int handler) {
    // Without this return, registering the same handler again would remove the one still in use.
    if (handler == handler_) return;
    const int old = handler_;
    handler_ = handler;
    if (old) {
        if (ScriptEngineProtocol* engine = ScriptEngineManager::getScriptEngine()) engine->removeScriptHandler(old);
    }
}

// Counts characters, not bytes, and cuts just before the first one too many, so no character is
// split. With a limit of 3, the bytes 61 C3 A9 62 63 are cut at index 4. A limit of zero or less
// means no limit.
std::string InputBox::cut(const std::string& text) const {
    if (maxLength_ <= 0) return text;
    int characters = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (StartsCharacter(static_cast<unsigned char>(text[i])) && ++characters > maxLength_) return text.substr(0, i);
    }
    return text;
}

// Changes made from code are cut to the limit but send no event, unlike insertText.
void InputBox::setText(const std::string& text) {
    text_ = cut(text);
}

void InputBox::setMaxLength(int characters) {
    maxLength_ = characters;
    text_ = cut(text_);
}

void InputBox::send(int event) {
    ScriptEngineProtocol* engine = ScriptEngineManager::getScriptEngine();
    if (handler_ && engine) engine->executeEditBoxEvent(handler_, event, this, EventLabel(event));
}

void InputBox::beginEditing() {
    // A script handler may drop the last reference to the box, so it is held until all events are
    // sent.
    retain();
    editing_ = true;
    if (FrameDriver* driver = FrameDriver::existing()) driver->getTextInput()->setTarget(this);
    send(kWillShow);
    send(kDidShow);
    send(kDidBegin);
    release();
}

void InputBox::endEditing() {
    if (!editing_) return;
    retain();
    // Cleared before the events, so a handler that calls endEditing again returns at once.
    editing_ = false;
    FrameDriver* driver = FrameDriver::existing();
    // Another box may have become the target meanwhile; its input must not be cut off.
    if (driver && driver->getTextInput()->target() == this) driver->getTextInput()->setTarget(nullptr);
    send(kDidEnd);
    send(kWillHide);
    send(kDidHide);
    release();
}

bool InputBox::touchBegan(Touch* touch) {
    const bool inside = canTakeTouch(touch);
    if (!inside) {
        endEditing();  // a tap elsewhere closes the keyboard
        return false;
    }
    if (!editing_) beginEditing();
    return true;
}

void InputBox::insertText(const std::string& utf8) {
    if (!editing_) return;
    if (utf8 == "\n") {
        // Covers both calls: the return handler could otherwise free the box before endEditing
        // runs.
        retain();
        send(kReturn);
        endEditing();
        release();
        return;
    }
    const std::string changed = cut(text_ + utf8);
    // Text typed at the limit is cut away again, leaving nothing to report.
    if (changed == text_) return;
    text_ = changed;
    send(kTextChanged);
}

void InputBox::onExit() {
    // A box that leaves the screen is no longer edited (its handler is not told).
    editing_ = false;
    FrameDriver* driver = FrameDriver::existing();
    if (driver && driver->getTextInput()->target() == this) driver->getTextInput()->setTarget(nullptr);
    ControlBase::onExit();
}

}  // namespace eng
