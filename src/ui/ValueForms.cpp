/*
 * Turns text into integers, reals, booleans and colours without reporting errors: unreadable input
 * gives 0, false or opaque black, and trailing text is ignored.
 */
#include "ui/ValueForms.h"

#include <cstdio>
#include <strings.h>

namespace ui {

int parseInteger(const std::string& text) {
    int value = 0;
    return std::sscanf(text.c_str(), "%d", &value) == 1 ? value : 0;
}

float parseReal(const std::string& text) {
    float value = 0;
    return std::sscanf(text.c_str(), "%f", &value) == 1 ? value : 0;
}

bool parseBoolean(const std::string& text) {
    for (const char* prefix : {"true", "yes", "1"}) {
        // Only the prefix's length is compared, so "10" and "YES!" are true, but a leading blank
        // makes " true" false.
        if (strncasecmp(text.c_str(), prefix, std::char_traits<char>::length(prefix)) == 0) return true;
    }
    return false;
}

uint32_t parseColor(const std::string& text) {
    size_t p = 0;
    while (p < text.size() && (text[p] == ' ' || text[p] == '\t' || text[p] == '\n' || text[p] == '\r')) ++p;
    uint32_t value = 0;
    for (int digits = 0; digits < 8 && p < text.size(); ++digits, ++p) {
        const char c = text[p];
        int nibble;
        if (c >= '0' && c <= '9') nibble = c - '0';
        else if (c >= 'a' && c <= 'f') nibble = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') nibble = c - 'A' + 10;
        else break;
        // Earlier digits move up four bits, so "1A2B" fills the low end and returns 0xFF001A2B.
        value = (value << 4) | static_cast<uint32_t>(nibble);
    }
    // Alpha from the text is dropped: "80FF0000" returns 0xFFFF0000.
    return 0xFF000000u | (value & 0x00FFFFFFu);
}

}  // namespace ui
