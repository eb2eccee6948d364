#pragma once
// Turns the bytes after a response header into content: length-delimited,
// chunked (size lines with extensions, the last chunk and its trailers) or read
// until the peer closes, each with gzip/deflate inflation or none. It only ever
// takes the bytes that belong to the body and says how many that were.
#include <cstddef>
#include <cstdint>

#include "http/HttpContent.h"
#include "http/HttpHeader.h"
#include "http/HttpInflater.h"

enum class BodyFraming { Empty, Length, Chunked, UntilClose };

// How the body of a parsed header is framed.
BodyFraming FramingOf(const HttpHeader& header);

class HttpBodyDecoder {
public:
    // Longest chunk-size line (with its extensions) and all trailer lines together.
    static constexpr size_t kMaxSizeLine = 4096;
    static constexpr size_t kMaxTrailerBytes = 8192;

    // Starts a body into content (which is cleared, with maxBody as its limit).
    // More, or TooLarge / NoMemory / ZlibInit.
    DecodeStatus Start(BodyFraming framing, int64_t length, HttpContentEncoding encoding, int64_t maxBody,
                       HttpContent* content);
    // Takes bytes of the stream; *used says how many belonged to the body (all of
    // them unless the result is Done, when the rest is surplus).
    DecodeStatus Feed(const char* data, size_t len, size_t* used);
    // The peer closed the stream: Done when the body was complete by then.
    DecodeStatus Finish();

    // Whether the body may be received straight into the content buffer (no encoding,
    // length-delimited or until close), which saves a copy of every byte.
    bool Direct() const;
    // Room in the content buffer for the next direct receive; null when memory runs out.
    char* DirectSpace(size_t* room);
    // Takes n bytes received into DirectSpace.
    DecodeStatus CommitDirect(size_t n);

    bool IsDone() const { return done_; }
    // Bytes of a length-delimited body still to come.
    int64_t Remaining() const { return remaining_; }

private:
    enum class Chunk { Size, SizeBlank, Extension, SizeLf, Data, DataCr, DataLf, TrailerStart, TrailerLine, EndLf };

    DecodeStatus FeedChunked(const char* data, size_t len, size_t* used);
    DecodeStatus Complete();
    void NextChunk();

    BodyFraming framing_ = BodyFraming::Empty;
    HttpContent* content_ = nullptr;
    HttpInflater inflater_;
    bool encoded_ = false;
    bool done_ = false;
    int64_t remaining_ = 0;  // of the body (Length) or of the current chunk (Chunked)
    int64_t maxChunk_ = 0;
    Chunk chunk_ = Chunk::Size;
    int sizeDigits_ = 0;
    size_t lineBytes_ = 0;
    size_t trailerBytes_ = 0;
};
