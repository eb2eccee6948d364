// Mark-up text for rich labels comes from chat and from the server.
#include <cstddef>
#include <cstdint>
#include <string>

#include "ui/CCMiniHtmlParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static CCMiniHtmlParser parser;
    const auto& result = parser.Parse(std::string(reinterpret_cast<const char*>(data), size));
    size_t total = 0;
    for (const auto& segment : result) total += segment.text.size() + segment.elements.size();
    return total == static_cast<size_t>(-1);
}
