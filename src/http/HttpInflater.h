#pragma once
// Streaming inflation of gzip and deflate bodies straight into the content
// buffer, as the compressed bytes arrive. One zlib stream per requester, reset
// for each body.
#include <zlib.h>

#include <cstddef>

#include "http/HttpContent.h"
#include "http/HttpHeader.h"

enum class DecodeStatus {
    More,         // the body goes on
    Done,         // the body is complete
    BadFraming,   // chunk framing broken, or the body ended early
    BadEncoding,  // corrupt or truncated compressed stream
    TooLarge,     // the decoded content passes its limit
    NoMemory,
    ZlibInit,  // zlib could not be set up
};

class HttpInflater {
public:
    // Output is inflated straight into the content buffer, this many bytes per inflate call.
    static constexpr size_t kStep = 65536;

    HttpInflater() = default;
    HttpInflater(const HttpInflater&) = delete;
    HttpInflater& operator=(const HttpInflater&) = delete;
    ~HttpInflater();

    // Starts a body of that encoding; false when zlib cannot be set up.
    bool Start(HttpContentEncoding encoding);
    // Inflates (or, without encoding, copies) data into content.
    DecodeStatus Feed(const char* data, size_t len, HttpContent& content);
    // At the end of the body: Done when a compressed stream reached its end.
    DecodeStatus Finish() const;

private:
    z_stream stream_{};
    bool ready_ = false;
    HttpContentEncoding encoding_ = HttpContentEncoding::None;
    bool ended_ = false;
};
