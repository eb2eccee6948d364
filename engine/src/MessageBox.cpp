// The message box: recorded and printed, never modal.
#include <cstdio>

#include "eng/Recorder.h"
#include "eng/Services.h"

namespace eng {

void MessageBox(const std::string& text, const std::string& title) {
    Record("messagebox", title + "\t" + text);
    std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
}

}  // namespace eng
