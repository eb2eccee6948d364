// Random responses through the parser of the HTTP client: the header (status line,
// field names, cookies, framing and encoding tokens), then the body decoder
// (lengths, chunk framing, gzip/deflate inflation) fed in pieces of varying size.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "http/HttpBodyDecoder.h"
#include "http/HttpHeader.h"
#include "http/HttpRequester.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    uint32_t seed = data[0];  // how the body is cut into pieces
    const char* text = reinterpret_cast<const char*>(data + 1);
    size_t len = size - 1;
    size_t headerLimit = len < HttpRequester::kMaxHeaderBytes ? len : HttpRequester::kMaxHeaderBytes;
    size_t end = FindHeaderEnd(text, headerLimit);
    if (end == 0) return 0;
    HttpHeader header;
    if (!ParseHttpHeader(text, end, header)) return 0;
    (void)header.Find("Location");

    constexpr int64_t kCap = 1 << 20;
    HttpContent content;
    HttpBodyDecoder decoder;
    DecodeStatus status =
        decoder.Start(FramingOf(header), header.content_length, header.content_encoding, kCap, &content);
    size_t at = end;
    while (status == DecodeStatus::More && !decoder.IsDone() && at < len) {
        seed = seed * 1103515245u + 12345u;
        size_t piece = 1 + (seed >> 16) % 4096;
        if (piece > len - at) piece = len - at;
        size_t used = 0;
        status = decoder.Feed(text + at, piece, &used);
        if (used > piece) abort();
        at += piece;
    }
    if (status == DecodeStatus::More && !decoder.IsDone()) status = decoder.Finish();
    if (content.Length() > kCap || content.Data()[content.Length()] != 0) abort();
    return 0;
}
