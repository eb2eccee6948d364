/*
 * Splits a format string into items, one per call, with the cursor as the only state, so counting
 * here and reading in ReadFormatted follow the same grammar.
 */
#include "net/MessageFormat.h"

FormatItem NextFormatItem(const char** cursor) {
    FormatItem item;
    const char* at = *cursor;
    char letter = *at;
    // The cursor stays on the terminator, so further calls keep returning End instead of running
    // past the string.
    if (letter == '\0') return item;
    ++at;
    item.type = FormatItem::Field;
    switch (letter) {
        case 'c': item.kind = FieldKind::Char; break;
        case 'C': item.kind = FieldKind::Uchar; break;
        case 'h': item.kind = FieldKind::Short; break;
        case 'H': item.kind = FieldKind::Ushort; break;
        case 'i': item.kind = FieldKind::Int; break;
        case 'I': item.kind = FieldKind::Uint; break;
        case 'l': item.kind = FieldKind::LL; break;
        case 'L': item.kind = FieldKind::ULL; break;
        case 'f': item.kind = FieldKind::Float; break;
        case 'd': item.kind = FieldKind::Double; break;
        case 'F': item.type = FormatItem::File; break;
        case 's': {
            if (*at < '0' || *at > '9') {
                item.type = FormatItem::BareString;
                break;
            }
            item.type = FormatItem::String;
            // For "s12i" the width becomes 12 and the cursor stops at "i". Digits past the
            // saturation point are still consumed, or they would be parsed as items.
            int64_t width = 0;
            for (; *at >= '0' && *at <= '9'; ++at) {
                // Saturate: any width past a message's size fails the same way.
                if (width < (int64_t{1} << 40)) width = width * 10 + (*at - '0');
            }
            item.width = width;
            break;
        }
        default: item.type = FormatItem::Unknown; break;
    }
    *cursor = at;
    return item;
}

int CountFormatItems(const char* format) {
    const char* cursor = format != nullptr ? format : "";
    int count = 0;
    while (true) {
        FormatItem item = NextFormatItem(&cursor);
        // The item that stops the count is not included: "ih" gives 2, "is" and "ixh" give 1.
        if (item.type == FormatItem::End || item.type == FormatItem::Unknown || item.type == FormatItem::BareString)
            return count;
        ++count;
    }
}
