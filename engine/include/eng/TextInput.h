#pragma once
// Typed text from the shell's keyboard, handed to the one field being edited.
#include <string>

namespace eng {

class TextInputTarget {
public:
    // Leaves the text input when it is the target.
    virtual ~TextInputTarget();
    // utf8 is what was typed; "\n" is the return key.
    virtual void insertText(const std::string& utf8) = 0;
};

class TextInput {
public:
    // The field being edited, or null (not owned).
    void setTarget(TextInputTarget* target) { target_ = target; }
    TextInputTarget* target() const { return target_; }
    // Nothing happens when no field is being edited.
    void insertText(const char* utf8);

private:
    TextInputTarget* target_ = nullptr;
};

}  // namespace eng
