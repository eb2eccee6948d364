// Typed text goes to the field being edited, or nowhere.
#include "eng/TextInput.h"

#include "eng/FrameDriver.h"

namespace eng {

TextInputTarget::~TextInputTarget() {
    FrameDriver* driver = FrameDriver::existing();
    if (driver && driver->getTextInput()->target() == this) driver->getTextInput()->setTarget(nullptr);
}

void TextInput::insertText(const char* utf8) {
    if (target_ && utf8) target_->insertText(utf8);
}

}  // namespace eng
