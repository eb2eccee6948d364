#pragma once
// A one-line text field: a tap opens the keyboard and makes it the field being
// edited; typed text goes into it; the return key or a tap elsewhere closes it.
#include <string>

#include "eng/ControlBase.h"
#include "eng/TextInput.h"

namespace eng {

class InputBox : public ControlBase, public TextInputTarget {
public:
    // Events of the edit box's script handler.
    static constexpr int kWillShow = 1, kDidShow = 2, kWillHide = 3, kDidHide = 4, kDidBegin = 6, kDidEnd = 7,
                         kTextChanged = 8, kReturn = 9;

    static InputBox* create(float width, float height);  // autoreleased
    ~InputBox() override;
    const char* ScriptTypeName() const override { return "InputBox"; }

    // One handler (0 clears it); a replaced one is released.
    void registerEditBoxScriptHandler(int handler);
    void unregisterEditBoxScriptHandler() { registerEditBoxScriptHandler(0); }
    int getEditBoxScriptHandler() const { return handler_; }

    const std::string& getText() const { return text_; }
    void setText(const std::string& text);
    // At most n characters (0: no limit); longer text is cut.
    void setMaxLength(int characters);
    bool isEditing() const { return editing_; }

    bool touchBegan(Touch* touch) override;
    void insertText(const std::string& utf8) override;
    void onExit() override;

protected:
    InputBox() = default;

private:
    void send(int event);
    void beginEditing();
    void endEditing();
    std::string cut(const std::string& text) const;
    int handler_ = 0;
    std::string text_;
    int maxLength_ = 0;
    bool editing_ = false;
};

}  // namespace eng
