#pragma once
// The text description of a map file that maptool builds from and dumps to:
// one item per line in the file's order, blank-separated fields, a field that
// is empty or holds blanks double-quoted (escapes \" \\ \xNN), "#" comments.
#include <cstdint>
#include <string>
#include <vector>

#include "world/MapFile.h"

// Builds the file bytes from a description; false with error "line N: ..." on bad input.
bool BuildMapFile(const std::string& description, std::vector<uint8_t>* file, std::string* error);
// The description of a map as the client's reader read it.
std::string DescribeMapFile(const MapFile& map);
// A field as the description writes it (quoted and escaped when needed).
std::string QuoteField(const std::string& text);
