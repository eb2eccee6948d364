#pragma once
// Reads a language file's bytes into a key -> text table: a "root" element of
// "words" elements, each with a "key" attribute and its text. zlib-compressed
// files are inflated first (at most 16 MiB of text). No DTD or external entity
// is ever loaded.
#include <cstddef>
#include <map>
#include <string>

using LanguageTable = std::map<std::string, std::string>;

struct LanguageParseResult {
    bool ok = false;
    int errorLine = 0;        // the first XML error's line when not well-formed
    bool tooLarge = false;    // the compressed text inflates past the limit
};

constexpr size_t kMaxLanguageText = 16u << 20;

// Fills *table (emptied first; left empty on failure).
LanguageParseResult ParseLanguageBytes(const void* data, size_t size, LanguageTable* table);
// The table written back as a language file (root "root", indented by 4),
// which reads back to the same table.
std::string WriteLanguageFile(const LanguageTable& table);
