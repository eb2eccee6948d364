/*
 * Decodes one response body at a time from stream bytes into an HttpContent. Start fixes the
 * framing and resets the counters; the bytes then come in through Feed or, for bodies without
 * encoding, through DirectSpace and CommitDirect, which bypass the inflater. Both ways lower the
 * same remaining_, so bytes that arrived with the header can go through Feed and the rest be
 * received directly. Finish tells a body that ends with the connection from one that was cut
 * short.
 */
#include "http/HttpBodyDecoder.h"

#include <cstring>

namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

constexpr size_t kUntilCloseStep = 64 * 1024;
constexpr int64_t kMaxReserve = 64ll * 1024 * 1024;

}  // namespace

// The order decides: a 204 or 304 has no body even if it names a length, and chunked wins over a
// length. A negative length means unknown, which leaves only the close of the connection as the
// end.
BodyFraming FramingOf(const HttpHeader& header) {
    if (header.Bodyless()) return BodyFraming::Empty;
    if (header.chunked) return BodyFraming::Chunked;
    if (header.content_length == 0) return BodyFraming::Empty;
    if (header.content_length > 0) return BodyFraming::Length;
    return BodyFraming::UntilClose;
}

DecodeStatus HttpBodyDecoder::Start(BodyFraming framing, int64_t length, HttpContentEncoding encoding, int64_t maxBody,
                                    HttpContent* content) {
    framing_ = framing;
    content_ = content;
    content_->Clear(maxBody);
    done_ = false;
    remaining_ = framing == BodyFraming::Length ? length : 0;
    maxChunk_ = maxBody;
    chunk_ = Chunk::Size;
    sizeDigits_ = 0;
    lineBytes_ = 0;
    trailerBytes_ = 0;
    encoded_ = encoding != HttpContentEncoding::None;
    if (!inflater_.Start(framing == BodyFraming::Empty ? HttpContentEncoding::None : encoding))
        return DecodeStatus::ZlibInit;
    if (framing == BodyFraming::Empty) {
        done_ = true;
        return DecodeStatus::More;
    }
    // With an encoding, length counts compressed bytes and does not give the decoded size, so
    // neither the limit nor the reservation can use it.
    if (framing == BodyFraming::Length && !encoded_) {
        if (length > maxBody) return DecodeStatus::TooLarge;
        // Announced sizes are reserved at once, large ones in part: the rest grows as it arrives.
        size_t reserve = length < kMaxReserve ? static_cast<size_t>(length) : static_cast<size_t>(kMaxReserve);
        if (!content_->Reserve(reserve)) return DecodeStatus::NoMemory;
    }
    return DecodeStatus::More;
}

void HttpBodyDecoder::NextChunk() {
    chunk_ = Chunk::Size;
    remaining_ = 0;
    sizeDigits_ = 0;
    lineBytes_ = 0;
}

// Reaching the end of the framing is not enough: done_ is set only when the inflater also reports
// its data complete.
DecodeStatus HttpBodyDecoder::Complete() {
    DecodeStatus status = inflater_.Finish();
    if (status == DecodeStatus::Done) done_ = true;
    return status;
}

DecodeStatus HttpBodyDecoder::Feed(const char* data, size_t len, size_t* used) {
    *used = 0;
    if (done_) return DecodeStatus::Done;
    switch (framing_) {
        case BodyFraming::Empty:
            return DecodeStatus::Done;
        case BodyFraming::Chunked:
            return FeedChunked(data, len, used);
        case BodyFraming::UntilClose: {
            *used = len;
            return inflater_.Feed(data, len, *content_);
        }
        case BodyFraming::Length: {
            // Takes no more than the body still lacks; later bytes belong to whatever follows in
            // the stream and stay with the caller. With remaining_ 10 and len 25, *used is 10.
            size_t take = static_cast<uint64_t>(remaining_) < len ? static_cast<size_t>(remaining_) : len;
            *used = take;
            DecodeStatus status = inflater_.Feed(data, take, *content_);
            if (status != DecodeStatus::More) return status;
            remaining_ -= static_cast<int64_t>(take);
            return remaining_ == 0 ? Complete() : DecodeStatus::More;
        }
    }
    return DecodeStatus::BadFraming;
}

// A state machine over single bytes, so input may be split anywhere, even between CR and LF;
// chunk_ and the counters carry over to the next call. The body "5 CR LF hello CR LF 0 CR LF CR
// LF" passes through Size, SizeLf, Data, DataCr, DataLf, Size, SizeLf, TrailerStart and EndLf, and
// then calls Complete.
DecodeStatus HttpBodyDecoder::FeedChunked(const char* data, size_t len, size_t* used) {
    size_t at = 0;
    while (at < len) {
        char c = data[at];
        switch (chunk_) {
            case Chunk::Data: {
                size_t take = static_cast<uint64_t>(remaining_) < len - at ? static_cast<size_t>(remaining_) : len - at;
                DecodeStatus status = inflater_.Feed(data + at, take, *content_);
                if (status != DecodeStatus::More) {
                    *used = at + take;
                    return status;
                }
                at += take;
                remaining_ -= static_cast<int64_t>(take);
                if (remaining_ == 0) chunk_ = Chunk::DataCr;
                // at already stands past the data, so the counting and the step at the end of the
                // loop must be skipped.
                continue;
            }
            case Chunk::Size: {
                int digit = HexValue(c);
                if (digit >= 0) {
                    // Checked before it can overflow: no chunk may be larger than the whole body.
                    if (remaining_ > (maxChunk_ - digit) / 16) {
                        *used = at + 1;
                        return DecodeStatus::TooLarge;
                    }
                    // With maxChunk_ 1000 and 62 read so far (hex 3E), digit 8 passes because
                    // (1000 - 8) / 16 is 62, and gives exactly 1000; digit 9 lowers the bound to
                    // 61 and is refused.
                    remaining_ = remaining_ * 16 + digit;
                    ++sizeDigits_;
                    break;
                }
                // A line without digits would otherwise read as size 0 and end the body early.
                if (sizeDigits_ == 0) {
                    *used = at + 1;
                    return DecodeStatus::BadFraming;
                }
                if (c == ' ' || c == '\t') {
                    chunk_ = Chunk::SizeBlank;
                } else if (c == ';') {
                    chunk_ = Chunk::Extension;
                } else if (c == '\r') {
                    chunk_ = Chunk::SizeLf;
                } else if (c == '\n') {
                    // A lone LF is accepted as a line end. Size 0 marks the last chunk, so
                    // trailers follow instead of data.
                    chunk_ = remaining_ == 0 ? Chunk::TrailerStart : Chunk::Data;
                } else {
                    *used = at + 1;
                    return DecodeStatus::BadFraming;
                }
                break;
            }
            case Chunk::SizeBlank:
                if (c == ';') {
                    chunk_ = Chunk::Extension;
                } else if (c == '\r') {
                    chunk_ = Chunk::SizeLf;
                } else if (c == '\n') {
                    chunk_ = remaining_ == 0 ? Chunk::TrailerStart : Chunk::Data;
                } else if (c != ' ' && c != '\t') {
                    *used = at + 1;
                    return DecodeStatus::BadFraming;
                }
                break;
            case Chunk::Extension:
                if (c == '\n') chunk_ = remaining_ == 0 ? Chunk::TrailerStart : Chunk::Data;
                break;
            case Chunk::SizeLf:
                if (c != '\n') {
                    *used = at + 1;
                    return DecodeStatus::BadFraming;
                }
                chunk_ = remaining_ == 0 ? Chunk::TrailerStart : Chunk::Data;
                break;
            case Chunk::DataCr:
                if (c == '\r') {
                    chunk_ = Chunk::DataLf;
                } else if (c == '\n') {
                    NextChunk();
                } else {
                    *used = at + 1;
                    return DecodeStatus::BadFraming;
                }
                break;
            case Chunk::DataLf:
                if (c != '\n') {
                    *used = at + 1;
                    return DecodeStatus::BadFraming;
                }
                NextChunk();
                break;
            // At the start of a line: an empty line ends the body, anything else begins a trailer
            // line that is skipped up to its LF.
            case Chunk::TrailerStart:
                if (c == '\r') {
                    chunk_ = Chunk::EndLf;
                } else if (c == '\n') {
                    *used = at + 1;
                    return Complete();
                } else {
                    chunk_ = Chunk::TrailerLine;
                }
                break;
            case Chunk::TrailerLine:
                if (c == '\n') chunk_ = Chunk::TrailerStart;
                break;
            case Chunk::EndLf:
                *used = at + 1;
                return c == '\n' ? Complete() : DecodeStatus::BadFraming;
        }
        // Framing bytes are bounded: size lines one by one, trailers all together.
        if (chunk_ == Chunk::TrailerStart || chunk_ == Chunk::TrailerLine || chunk_ == Chunk::EndLf) {
            if (++trailerBytes_ > kMaxTrailerBytes) {
                *used = at + 1;
                return DecodeStatus::BadFraming;
            }
        } else if (chunk_ != Chunk::Data && ++lineBytes_ > kMaxSizeLine) {
            *used = at + 1;
            return DecodeStatus::BadFraming;
        }
        ++at;
    }
    *used = len;
    return DecodeStatus::More;
}

DecodeStatus HttpBodyDecoder::Finish() {
    if (done_) return DecodeStatus::Done;
    if (framing_ == BodyFraming::UntilClose) return Complete();
    return DecodeStatus::BadFraming;  // closed before the body was complete
}

bool HttpBodyDecoder::Direct() const {
    return !encoded_ && !done_ && (framing_ == BodyFraming::Length || framing_ == BodyFraming::UntilClose);
}

// For a known length this asks for just the missing bytes, so a direct receive cannot swallow the
// start of the next response. Until close it asks for 64 KiB, or for all the spare capacity when
// that is more.
char* HttpBodyDecoder::DirectSpace(size_t* room) {
    size_t want = kUntilCloseStep;
    if (framing_ == BodyFraming::Length) {
        want = static_cast<size_t>(remaining_);
    } else if (content_->Capacity() - static_cast<size_t>(content_->Length()) > want) {
        want = content_->Capacity() - static_cast<size_t>(content_->Length());
    }
    return content_->Space(want, room);
}

// A body read until close never gets Done here; Finish has to end it. The room may include a byte
// beyond the limit, and Commit refuses n once that byte is filled.
DecodeStatus HttpBodyDecoder::CommitDirect(size_t n) {
    if (!content_->Commit(n)) return DecodeStatus::TooLarge;
    if (framing_ == BodyFraming::Length) {
        remaining_ -= static_cast<int64_t>(n);
        if (remaining_ == 0) done_ = true;
        return done_ ? DecodeStatus::Done : DecodeStatus::More;
    }
    return DecodeStatus::More;
}
