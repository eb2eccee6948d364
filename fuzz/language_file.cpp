// Feeds hostile bytes to the language-file reader (inflated first when they
// form a zlib stream), then writes the table back and reads that again.
#include <cstddef>
#include <cstdint>

#include "text/LanguageFileParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    LanguageTable table;
    if (!ParseLanguageBytes(data, size, &table).ok) return 0;
    const std::string written = WriteLanguageFile(table);
    LanguageTable again;
    if (!ParseLanguageBytes(written.data(), written.size(), &again).ok || again != table) __builtin_trap();
    return 0;
}
