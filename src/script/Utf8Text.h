#pragma once
// Character counting and cutting in UTF-8 text, by characters rather than bytes.
// A character is a lead byte and the continuation bytes (10xxxxxx) after it;
// malformed text is never rejected, stray continuation bytes join the character before.
#include <string>
#include <string_view>

// Number of characters (bytes that are not continuation bytes).
size_t Utf8Length(std::string_view text);
// count characters beginning with the start-th, counting from 1 (start < 1 is taken as 1);
// empty when count <= 0 or start lies past the end; cut short at the end of the text.
std::string Utf8Substring(std::string_view text, long start, long count);
