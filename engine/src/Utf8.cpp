/*
 * Turns UTF-8 into UTF-32 or UTF-16 through one shared reader that takes at least one byte per
 * step, so the loops end on any input. Bad bytes become U+FFFD and do not stop the conversion.
 */
#include "eng/Utf8.h"

namespace eng {
namespace {

// The code point at text[*at], moving *at past it; one U+FFFD per bad sequence.
char32_t NextCodePoint(const std::string& text, size_t* at) {
    const size_t size = text.size();
    size_t i = *at;
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {
        *at = i + 1;
        return lead;
    }
    int length = 0;
    char32_t code = 0, minimum = 0;
    // C0, C1 and leads above F4 are left out, as they could only start overlong forms or codes
    // past 0x10FFFF.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, code = lead & 0x1F, minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, code = lead & 0x0F, minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, code = lead & 0x07, minimum = 0x10000;
    }
    // A bad lead byte is one bad sequence on its own.
    if (length == 0) {
        *at = i + 1;
        return kReplacementCharacter;
    }
    int taken = 1;
    while (taken < length && i + taken < size) {
        const unsigned char next = static_cast<unsigned char>(text[i + taken]);
        // The offending byte is not consumed and is read next as a lead: E2 82 41 gives one
        // U+FFFD, then 'A'.
        if ((next & 0xC0) != 0x80) break;
        code = (code << 6) | (next & 0x3F);
        ++taken;
    }
    *at = i + taken;
    // Catches what the lead alone cannot show: E0 80 80 decodes to 0, below 0x800, and ED A0 80 to
    // the surrogate 0xD800.
    if (taken < length || code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        return kReplacementCharacter;
    }
    return code;
}

}  // namespace

std::u32string DecodeUtf8(const std::string& text) {
    std::u32string out;
    out.reserve(text.size());
    for (size_t at = 0; at < text.size();) out.push_back(NextCodePoint(text, &at));
    return out;
}

std::u16string Utf8ToUtf16(const std::string& text) {
    std::u16string out;
    out.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        char32_t code = NextCodePoint(text, &at);
        if (code < 0x10000) {
            out.push_back(static_cast<char16_t>(code));
        } else {
            // U+1F600 leaves 0xF600, which splits into 0x3D and 0x200 and gives D83D DE00.
            code -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
        }
    }
    return out;
}

}  // namespace eng
