#pragma once
// The text forms of values in layout files and mark-up attributes.
#include <cstdint>
#include <string>

namespace ui {

// The leading decimal integer (C "%d" scanning); 0 when there is none.
int parseInteger(const std::string& text);
// The leading real number (C "%f" scanning); 0 when there is none.
float parseReal(const std::string& text);
// True for a text beginning with "true", "yes" or "1" (any case), else false.
bool parseBoolean(const std::string& text);
// Up to eight hex digits after leading blanks, as 0xAARRGGBB with the alpha
// byte forced to FF: a text that does not begin with a hex digit is black.
uint32_t parseColor(const std::string& text);

}  // namespace ui
