/*
 * Keeps one incoming and one outgoing message in fixed global buffers, each with its own position.
 * SetReadMessage loads a body, and the read functions then consume it field by field. For sending,
 * WriteBegin comes first, the write functions append, and SealWriteMessage adds the type last.
 * Reads and writes that do not fit leave the position where it was, so the caller decides how to
 * go on.
 */
#include "net/MessageBuffers.h"

#include <cfloat>
#include <cmath>
#include <cstring>

#include "util/NumberConvert.h"

uint32_t g_read_msg_type = 0;
char g_read_msg[MAX_MSG_LENGTH];
int32_t g_read_msg_length = 0;
int32_t g_cur_read_length = 0;

char g_write_msg_buff[MAX_MSG_LENGTH + 4];
// The body starts four bytes in, which leaves room for the type in front without moving the body.
char* const g_write_msg = g_write_msg_buff + 4;
int32_t g_write_msg_type = 0;
int32_t g_cur_write_length = 0;

namespace {

uint64_t LoadLE(const char* at, int width) {
    uint64_t value = 0;
    // Starts at the highest byte, so bytes 34 12 give 0x1234 on any machine; the uint8_t cast
    // keeps a negative char from spreading its sign bits.
    for (int i = width - 1; i >= 0; --i) value = value << 8 | static_cast<uint8_t>(at[i]);
    return value;
}

void StoreLE(char* at, uint64_t value, int width) {
    for (int i = 0; i < width; ++i) at[i] = static_cast<char>(static_cast<uint8_t>(value >> (8 * i)));
}

// Out-of-range doubles have no float value in C++; they become infinities.
float ToFloat(double value) {
    // NaN fails both comparisons and goes through the plain cast.
    if (value > FLT_MAX) return INFINITY;
    if (value < -FLT_MAX) return -INFINITY;
    return static_cast<float>(value);
}

}  // namespace

int FieldWidth(FieldKind kind) {
    switch (kind) {
        case FieldKind::Char:
        case FieldKind::Uchar: return 1;
        case FieldKind::Short:
        case FieldKind::Ushort: return 2;
        case FieldKind::Int:
        case FieldKind::Uint:
        case FieldKind::Float: return 4;
        case FieldKind::LL:
        case FieldKind::ULL:
        case FieldKind::Double: return 8;
    }
    return 0;
}

void SetReadMessage(uint32_t type, const char* body, int32_t length) {
    if (length < 0) length = 0;
    if (length > MAX_MSG_LENGTH) length = MAX_MSG_LENGTH;
    g_read_msg_type = type;
    // With length 0 the body is not touched and may be null.
    if (length > 0) memcpy(g_read_msg, body, static_cast<size_t>(length));
    g_read_msg_length = length;
    g_cur_read_length = 0;
}

// With 10 bytes received and the position at 8, width 2 fits and width 3 does not.
bool ReadFits(int64_t width) {
    // Subtracting first: "position + width" could wrap for widths the peer chose.
    return width >= 0 && width <= static_cast<int64_t>(g_read_msg_length) - g_cur_read_length;
}

double ReadField(FieldKind kind) {
    int width = FieldWidth(kind);
    // This 0 looks the same as a stored zero; a caller that must tell them apart asks ReadFits
    // first.
    if (!ReadFits(width)) return 0;
    const char* at = g_read_msg + g_cur_read_length;
    uint64_t bits = LoadLE(at, width);
    g_cur_read_length += width;
    switch (kind) {
        // The narrow cast decides the sign: byte FF is -1 as Char and 255 as Uchar.
        case FieldKind::Char: return static_cast<int8_t>(bits);
        case FieldKind::Uchar: return static_cast<uint8_t>(bits);
        case FieldKind::Short: return static_cast<int16_t>(bits);
        case FieldKind::Ushort: return static_cast<uint16_t>(bits);
        case FieldKind::Int: return static_cast<int32_t>(bits);
        case FieldKind::Uint: return static_cast<uint32_t>(bits);
        // A double holds whole numbers exactly only up to 2^53; larger 64-bit values are rounded
        // to the nearest double.
        case FieldKind::LL: return static_cast<double>(static_cast<int64_t>(bits));
        case FieldKind::ULL: return static_cast<double>(bits);
        case FieldKind::Float: {
            uint32_t raw = static_cast<uint32_t>(bits);
            float value;
            memcpy(&value, &raw, sizeof value);
            return value;
        }
        case FieldKind::Double: {
            double value;
            memcpy(&value, &bits, sizeof value);
            return value;
        }
    }
    return 0;
}

std::string ReadStringField(int64_t width) {
    if (width <= 0 || !ReadFits(width)) return {};
    const char* at = g_read_msg + g_cur_read_length;
    const void* zero = memchr(at, 0, static_cast<size_t>(width));
    size_t length = zero != nullptr ? static_cast<size_t>(static_cast<const char*>(zero) - at) : static_cast<size_t>(width);
    // The whole field is consumed, not just the text: "ab" in a field of width 8 returns two
    // characters and advances by 8.
    g_cur_read_length += static_cast<int32_t>(width);
    return std::string(at, length);
}

std::string MsgToHexString() {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string text;
    // Three characters per byte, so 0A FF becomes "0A FF " with a trailing space. The read
    // position plays no part.
    text.resize(static_cast<size_t>(g_read_msg_length) * 3);
    for (int32_t i = 0; i < g_read_msg_length; ++i) {
        uint8_t byte = static_cast<uint8_t>(g_read_msg[i]);
        text[3 * i] = kDigits[byte >> 4];
        text[3 * i + 1] = kDigits[byte & 15];
        text[3 * i + 2] = ' ';
    }
    return text;
}

void WriteBegin(int32_t type) {
    g_write_msg_type = type;
    // Old body bytes stay in the buffer; only the length says what belongs to the message.
    g_cur_write_length = 0;
}

bool WriteBytes(const void* bytes, int64_t count) {
    // The count is compared with the room left instead of being added to the position, so a huge
    // count cannot overflow the sum.
    if (count < 0 || count > static_cast<int64_t>(MAX_MSG_LENGTH) - g_cur_write_length) return false;
    if (count > 0) memcpy(g_write_msg + g_cur_write_length, bytes, static_cast<size_t>(count));
    g_cur_write_length += static_cast<int32_t>(count);
    return true;
}

bool WriteField(FieldKind kind, double value) {
    int width = FieldWidth(kind);
    if (width > MAX_MSG_LENGTH - g_cur_write_length) return false;
    uint64_t bits = 0;
    switch (kind) {
        case FieldKind::Char:
        case FieldKind::Short:
        // Char and Short are not clamped to their range: StoreLE keeps the low bytes, so 300
        // (0x12C) written as Char becomes 2C, which reads back as 44.
        case FieldKind::Int: bits = static_cast<uint32_t>(NumberToInt32(value)); break;
        case FieldKind::Uchar:
        case FieldKind::Ushort:
        case FieldKind::Uint: bits = NumberToUInt64(value); break;
        case FieldKind::LL: bits = static_cast<uint64_t>(NumberToInt64(value)); break;
        case FieldKind::ULL: bits = NumberToUInt64(value); break;
        case FieldKind::Float: {
            float single = ToFloat(value);
            uint32_t raw;
            // Copies the bit pattern; a cast would convert the number to an integer and lose the
            // fraction.
            memcpy(&raw, &single, sizeof raw);
            bits = raw;
            break;
        }
        case FieldKind::Double: memcpy(&bits, &value, sizeof bits); break;
    }
    StoreLE(g_write_msg + g_cur_write_length, bits, width);
    g_cur_write_length += width;
    return true;
}

bool WriteStringField(const char* text, size_t textLength, int64_t width) {
    if (width <= 0 || width > static_cast<int64_t>(MAX_MSG_LENGTH) - g_cur_write_length) return false;
    char* at = g_write_msg + g_cur_write_length;
    // Clears what an earlier message left here, so that stale bytes are not sent behind a short
    // text. A null text yields a field of zeros and still counts as written.
    memset(at, 0, static_cast<size_t>(width));
    size_t copy = textLength < static_cast<size_t>(width) ? textLength : static_cast<size_t>(width);
    if (text != nullptr && copy > 0) {
        const void* zero = memchr(text, 0, copy);
        if (zero != nullptr) copy = static_cast<size_t>(static_cast<const char*>(zero) - text);
        // Text that fills the field gets no terminator: "abcdef" at width 4 is stored as "abcd",
        // and ReadStringField then takes the full width.
        memcpy(at, text, copy);
    }
    g_cur_write_length += static_cast<int32_t>(width);
    return true;
}

// Fills only the four bytes before the body, so g_cur_write_length does not count them and the
// payload is four bytes longer.
void SealWriteMessage() { StoreLE(g_write_msg_buff, static_cast<uint32_t>(g_write_msg_type), 4); }
