/*
 * Counts and cuts text by bytes: each byte that is not of the form 10xxxxxx starts a character,
 * and nothing is decoded or checked for validity.
 */
#include "script/Utf8Text.h"

namespace {

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Byte offset where the character with 0-based index lies (text size when past the end).
size_t OffsetOfCharacter(std::string_view text, size_t index) {
    size_t seen = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        // The i > 0 test lets a continuation byte at offset 0 count as a character, as Utf8Length
        // does, so both number characters alike.
        if (IsContinuation(static_cast<unsigned char>(text[i])) && i > 0) continue;
        if (seen == index) return i;
        ++seen;
    }
    return text.size();
}

}  // namespace

size_t Utf8Length(std::string_view text) {
    size_t count = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (i == 0 || !IsContinuation(static_cast<unsigned char>(text[i]))) ++count;
    }
    return count;
}

std::string Utf8Substring(std::string_view text, long start, long count) {
    if (count <= 0) return std::string();
    if (start < 1) start = 1;
    const size_t begin = OffsetOfCharacter(text, static_cast<size_t>(start - 1));
    if (begin >= text.size()) return std::string();
    // The second search runs on the tail, so begin is added back: "aéb" with start 2 and count 1
    // gives begin 1, tail offset 2, end 3.
    const size_t end = begin + OffsetOfCharacter(text.substr(begin), static_cast<size_t>(count));
    return std::string(text.substr(begin, end - begin));
}
