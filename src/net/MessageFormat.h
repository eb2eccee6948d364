#pragma once
// The format mini-language of ReadFmt/WriteFmt: one letter per field
// (c C h H i I l L f d, F for a file) and "s" followed by a decimal width.
#include <cstdint>
#include <string>

#include "net/MessageBuffers.h"
#include "net/MessageFiles.h"

struct FormatItem {
    enum Type {
        End,         // the format is used up
        Field,       // a fixed-width field of kind
        String,      // a string field of width (0 when the digits read 0)
        File,        // a file field
        BareString,  // an "s" without digits
        Unknown,     // a letter not in the language
    };
    Type type = End;
    FieldKind kind = FieldKind::Char;
    int64_t width = 0;
};

// Parses the item at *cursor and moves past it.
FormatItem NextFormatItem(const char** cursor);

// One value read by ReadFormatted.
struct FormatValue {
    bool isText = false;
    double number = 0;
    std::string text;
};

// The number of items in format (up to the first that ends a reading).
int CountFormatItems(const char* format);

// Reads the fields of format in order from the receive state and hands each
// value to sink, at most maxValues of them (nothing past those is read).
// A letter not in the language ends the reading; a file that cannot be stored
// yields the text "Invalid" and ends it. Returns false when an "s" without
// digits was met: the values handed so far are then to be discarded.
template <class Sink>
bool ReadFormatted(const char* format, int maxValues, Sink&& sink) {
    const char* cursor = format != nullptr ? format : "";
    for (int count = 0;; ++count) {
        FormatItem item = NextFormatItem(&cursor);
        if (count >= maxValues && item.type != FormatItem::BareString) return true;
        FormatValue value;
        switch (item.type) {
            case FormatItem::End:
            case FormatItem::Unknown: return true;
            case FormatItem::BareString: return false;
            case FormatItem::Field: value.number = ReadField(item.kind); break;
            case FormatItem::String:
                value.isText = true;
                value.text = ReadStringField(item.width);
                break;
            case FormatItem::File: {
                value.isText = true;
                if (!ReadFileField(&value.text)) {
                    value.text = "Invalid";
                    sink(value);
                    return true;
                }
                break;
            }
        }
        sink(value);
    }
}
