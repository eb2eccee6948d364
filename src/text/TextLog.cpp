// The font library's lines go to the client log.
#include "diag/Log.h"
#include "eng/FontLibrary.h"

namespace {

const bool g_installed = [] {
    eng::FontLibrary::shared().setLogger([](int level, const std::string& text) { CCLog(level, "%s", text.c_str()); });
    return true;
}();

}  // namespace
