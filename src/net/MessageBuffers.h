#pragma once
// The process-wide message being read (filled before "OnNetRecv") and the one
// being written (sent by "Send"), with the encoding of every field kind. All
// numbers are little-endian; Lua numbers arrive and leave as doubles.
// Main thread only.
#include <cstddef>
#include <cstdint>
#include <string>

constexpr int32_t MAX_MSG_LENGTH = 131072;

// Receive state.
extern uint32_t g_read_msg_type;
extern char g_read_msg[MAX_MSG_LENGTH];
extern int32_t g_read_msg_length;
extern int32_t g_cur_read_length;

// Send state: the 4-byte type followed by the body.
extern char g_write_msg_buff[MAX_MSG_LENGTH + 4];
extern char* const g_write_msg;
extern int32_t g_write_msg_type;
extern int32_t g_cur_write_length;

// The fixed-width field kinds, named by their format letters.
enum class FieldKind { Char, Uchar, Short, Ushort, Int, Uint, LL, ULL, Float, Double };

// Bytes a field of kind occupies.
int FieldWidth(FieldKind kind);

// Makes body the current message (cut to MAX_MSG_LENGTH), read position 0.
void SetReadMessage(uint32_t type, const char* body, int32_t length);
// True when width more bytes lie between the read position and the end.
bool ReadFits(int64_t width);
// Reads one field and advances; 0 (position unchanged) when it does not fit.
double ReadField(FieldKind kind);
// Reads a string field of width bytes up to its first zero byte; "" (nothing
// consumed) when width <= 0 or the field does not fit.
std::string ReadStringField(int64_t width);
// The received body as "%02X " per byte.
std::string MsgToHexString();

// Starts a new message: sets the type and empties the body.
void WriteBegin(int32_t type);
// Appends one field converted from value (truncated toward zero; unsigned
// kinds take negatives as 0). False (nothing written) when it does not fit.
bool WriteField(FieldKind kind, double value);
// Appends width bytes: zero-filled, then up to width characters of text (stopping
// at a zero byte of the text). False when width <= 0 or it does not fit.
bool WriteStringField(const char* text, size_t textLength, int64_t width);
// Appends raw bytes; false when they do not fit.
bool WriteBytes(const void* bytes, int64_t count);
// Puts the type in front of the body: the payload to send is
// g_write_msg_buff[0 .. 4 + g_cur_write_length).
void SealWriteMessage();
