#pragma once
// Percent-encoding of URL pieces. "%" is safe, so text that is already encoded
// passes through unchanged.
#include <cstddef>
#include <string>

// The safe set of URLs: these bytes are copied as they are.
constexpr const char* kUrlSafeChars = "~!@#$%&*()-_=[]:;.,/?";

// Letters, digits and bytes of safe_chars are copied, a blank becomes "+", any other
// byte "%" and two lowercase hex digits. Stops when an item no longer fits; out is
// always NUL-terminated (when out_size > 0); the written length goes to out_len.
void UrlEncode(const char* text, char* out, size_t out_size, const char* safe_chars, int* out_len);

// Appends text encoded as above to out, a blank as "+" (query) or "%20" (path).
void AppendUrlEncoded(std::string& out, const char* text, bool blankAsPlus, const char* safe_chars = kUrlSafeChars);
