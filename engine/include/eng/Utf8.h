#pragma once
// UTF-8 decoding for text drawing: every malformed sequence (a stray
// continuation byte, a truncated or overlong sequence, a surrogate or a value
// past U+10FFFF) becomes one U+FFFD.
#include <string>

namespace eng {

constexpr char32_t kReplacementCharacter = 0xFFFD;

std::u32string DecodeUtf8(const std::string& text);
// UTF-16 code units of the same text (characters past U+FFFF as surrogate pairs).
std::u16string Utf8ToUtf16(const std::string& text);

}  // namespace eng
