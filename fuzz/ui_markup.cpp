// Mark-up text for rich labels comes from chat and from the server: each input
// is parsed, then laid out by a label under fixed text metrics.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "eng/FontLibrary.h"
#include "eng/GLView.h"
#include "eng/Ref.h"
#include "ui/CCControlRichLabel.h"
#include "ui/CCMiniHtmlParser.h"

namespace {

// Labels need a GL context for their textures; one for the whole run.
void InitOnce() {
    static std::unique_ptr<eng::GLView> view = [] {
        std::string error;
        std::unique_ptr<eng::GLView> made = eng::GLView::createHeadless(64, 64, &error);
        eng::GLView::setShared(made.get());
        eng::FontLibrary::shared().setFixedMetrics(1);
        return made;
    }();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    InitOnce();
    const std::string text(reinterpret_cast<const char*>(data), size);
    static CCMiniHtmlParser parser;
    size_t total = 0;
    for (const auto& segment : parser.Parse(text)) total += segment.text.size() + segment.elements.size();

    CCControlRichLabel* label = CCControlRichLabel::create(100, 100, text);
    label->setDefaultFontSize(20);
    const eng::Size rendered = label->getRenderSize();
    eng::AutoreleasePool::current().drain();
    return total == static_cast<size_t>(-1) || rendered.width < 0;
}
