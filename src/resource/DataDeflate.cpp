/*
 * Compresses and inflates whole buffers with zlib, keeping no state between calls. Both directions
 * set up a z_stream, run it with Z_FINISH and end it before returning. Output counts only if zlib
 * reports Z_STREAM_END; after -1 the destination may hold partial data.
 */
#include "resource/DataDeflate.h"

#include <climits>
#include <zlib.h>

size_t DataDeflate::Bound(size_t src_len) { return compressBound(uLong(src_len)); }

int64_t DataDeflate::Deflate(void* dst, size_t dst_capacity, const void* src, size_t src_len) {
    if (src_len > UINT_MAX || (!src && src_len) || !dst) return -1;
    z_stream zs{};
    if (deflateInit(&zs, 1) != Z_OK) return -1;
    zs.next_in = static_cast<Bytef*>(const_cast<void*>(src));
    zs.avail_in = uInt(src_len);
    zs.next_out = static_cast<Bytef*>(dst);
    // Capping at UINT_MAX cannot pass off a cut result: a stream needing more does not reach
    // Z_STREAM_END and gives -1.
    zs.avail_out = uInt(dst_capacity > UINT_MAX ? UINT_MAX : dst_capacity);
    int rc = deflate(&zs, Z_FINISH);
    int64_t produced = int64_t(zs.total_out);
    deflateEnd(&zs);
    if (rc != Z_STREAM_END || zs.avail_in != 0) return -1;
    return produced;
}

int64_t DataDeflate::Inflate(const void* src, size_t src_len, void* dst, size_t dst_len) {
    if (src_len > UINT_MAX || dst_len > UINT_MAX || !src || (!dst && dst_len)) return -1;
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK) return -1;
    zs.next_in = static_cast<Bytef*>(const_cast<void*>(src));
    zs.avail_in = uInt(src_len);
    zs.next_out = static_cast<Bytef*>(dst);
    zs.avail_out = uInt(dst_len);
    int rc = inflate(&zs, Z_FINISH);
    if (rc != Z_STREAM_END && zs.avail_out == 0) {
        // The destination is full but the stream has not ended: one more byte of
        // room tells a stream that only has its end left from one that is too long.
        Bytef extra = 0;
        zs.next_out = &extra;
        zs.avail_out = 1;
        rc = inflate(&zs, Z_FINISH);
        // A used extra byte means the data is longer than dst_len, even when the stream ended
        // right after it.
        if (zs.avail_out == 0) rc = Z_BUF_ERROR;
    }
    // A stream can also end early: 3 bytes for a dst_len of 4 reach Z_STREAM_END but still give
    // -1.
    bool whole = rc == Z_STREAM_END && zs.total_out == dst_len;
    inflateEnd(&zs);
    return whole ? int64_t(dst_len) : -1;
}
