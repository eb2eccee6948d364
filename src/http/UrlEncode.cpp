/*
 * Percent-encodes text byte by byte, either into a fixed buffer or onto the end of a string. Both
 * functions share the character tests and the hex digits, and read bytes as unsigned so that
 * values from 0x80 up index kHex correctly.
 */
#include "http/UrlEncode.h"

#include <cstring>

namespace {

bool IsAlnum(unsigned char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// strchr also finds the terminator, so 0 is ruled out first.
bool IsSafe(unsigned char c, const char* safe) { return c != 0 && safe != nullptr && strchr(safe, c) != nullptr; }

const char kHex[] = "0123456789abcdef";

}  // namespace

void UrlEncode(const char* text, char* out, size_t out_size, const char* safe_chars, int* out_len) {
    size_t written = 0;
    if (out != nullptr && out_size > 0 && text != nullptr) {
        for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p) {
            unsigned char c = *p;
            if (IsAlnum(c) || c == ' ' || IsSafe(c, safe_chars)) {
                if (out_size - written < 2) break;  // the byte and the terminator
                out[written++] = c == ' ' ? '+' : static_cast<char>(c);
            } else {
                // With three bytes left nothing is written, so an escape is never cut in half.
                if (out_size - written < 4) break;  // "%xx" and the terminator
                out[written++] = '%';
                // The high half comes first: 0xE4 gives 14 and 4, hence "%e4".
                out[written++] = kHex[c >> 4];
                out[written++] = kHex[c & 15];
            }
        }
    }
    // The checks above leave room for this byte.
    if (out != nullptr && out_size > 0) out[written] = 0;
    if (out_len != nullptr) *out_len = static_cast<int>(written);
}

void AppendUrlEncoded(std::string& out, const char* text, bool blankAsPlus, const char* safe_chars) {
    if (text == nullptr) return;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p) {
        unsigned char c = *p;
        if (IsAlnum(c) || IsSafe(c, safe_chars)) {
            out.push_back(static_cast<char>(c));
        } else if (c == ' ' && blankAsPlus) {
            out.push_back('+');
        } else {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        }
    }
}
