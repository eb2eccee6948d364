/*
 * Turns the body bytes of one response into content, copying them when there is no encoding and
 * otherwise running them through a zlib stream that is kept from body to body. Start has to come
 * first, since it sets the mode that Feed and Finish act on; Feed then takes the pieces in order.
 * The end of the compressed data is only remembered in ended_, and Finish turns that into the
 * verdict once the framing says the body is over.
 */
#include "http/HttpInflater.h"

HttpInflater::~HttpInflater() {
    if (ready_) inflateEnd(&stream_);
}

bool HttpInflater::Start(HttpContentEncoding encoding) {
    encoding_ = encoding;
    ended_ = false;
    if (encoding == HttpContentEncoding::None) return true;
    // "deflate" is the zlib format; gzip is detected from its own header (zlib too).
    int windowBits = encoding == HttpContentEncoding::Deflate ? 15 : 15 + 32;
    // The first compressed body sets the stream up. Later ones reuse it through inflateReset2,
    // which also accepts new window bits, so a gzip body (15 + 32 = 47) may follow a deflate one
    // (15).
    if (!ready_) {
        stream_ = z_stream{};
        if (inflateInit2(&stream_, windowBits) != Z_OK) return false;
        ready_ = true;
        return true;
    }
    return inflateReset2(&stream_, windowBits) == Z_OK;
}

DecodeStatus HttpInflater::Feed(const char* data, size_t len, HttpContent& content) {
    if (encoding_ == HttpContentEncoding::None) {
        if (len == 0 || content.Append(data, len)) return DecodeStatus::More;
        // Append does not say why it refused, so the sizes decide: with a limit of 100 and 90
        // bytes held, 20 more make 110 and mean TooLarge, while 10 more would have fitted and mean
        // NoMemory.
        return static_cast<uint64_t>(content.Length()) + len > static_cast<uint64_t>(content.Limit())
                   ? DecodeStatus::TooLarge
                   : DecodeStatus::NoMemory;
    }
    if (len == 0) return DecodeStatus::More;
    if (ended_) return DecodeStatus::BadEncoding;  // bytes after the end of the stream
    stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
    while (len > 0) {
        // avail_in is narrower than size_t on 64-bit platforms, so huge input goes in by pieces.
        // next_in is set once, because inflate moves it on itself.
        uInt chunkIn = len > 0x40000000 ? 0x40000000 : static_cast<uInt>(len);
        stream_.avail_in = chunkIn;
        while (stream_.avail_in > 0) {
            size_t room = 0;
            char* out = content.Space(kStep, &room);
            if (out == nullptr) return DecodeStatus::NoMemory;
            stream_.next_out = reinterpret_cast<Bytef*>(out);
            stream_.avail_out = static_cast<uInt>(room);
            int rc = inflate(&stream_, Z_NO_FLUSH);
            size_t produced = room - stream_.avail_out;
            // Output is committed before rc is looked at, so the bytes produced by the call that
            // ends the stream are kept.
            if (produced > 0 && !content.Commit(produced)) return DecodeStatus::TooLarge;
            if (rc == Z_STREAM_END) {
                ended_ = true;
                // len still includes the current piece here, so len > chunkIn means that further
                // pieces follow the end of the stream.
                if (stream_.avail_in > 0 || len > chunkIn) return DecodeStatus::BadEncoding;
                return DecodeStatus::More;
            }
            if (rc == Z_BUF_ERROR && stream_.avail_out > 0) return DecodeStatus::BadEncoding;
            if (rc != Z_OK && rc != Z_BUF_ERROR) return DecodeStatus::BadEncoding;
        }
        len -= chunkIn;
    }
    return DecodeStatus::More;
}

DecodeStatus HttpInflater::Finish() const {
    if (encoding_ == HttpContentEncoding::None || ended_) return DecodeStatus::Done;
    return DecodeStatus::BadEncoding;
}
