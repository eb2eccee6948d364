#pragma once
// Validates a whole package held in memory and decodes its index. Every size
// the file claims is checked against what the file holds before it is trusted.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "script/package/PackageFormat.h"

namespace package {

struct ParsedPackage {
    DataFileHeader header;
    std::vector<ScriptFileHeader> records;  // in index order
    size_t data_offset;                     // start of the data block in the file
    size_t data_size;                       // file length - 20 - index size
};

// Parses data[0..len) read with key. False, with a short reason in error, when the
// magic or version is wrong, a size is out of bounds, the index does not decode,
// or any record points outside the data block or claims an impossible plain size.
bool ParsePackage(const unsigned char* data, size_t len, uint32_t key, ParsedPackage& out,
                  std::string& error);

}  // namespace package
