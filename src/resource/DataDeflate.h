#pragma once
// Whole-buffer zlib compression at level 1 and inflation into a buffer of the
// exact plain size (every caller knows it from its own format).
#include <cstddef>
#include <cstdint>

class DataDeflate {
public:
    // The largest compressed size of src_len bytes, for sizing Deflate's destination.
    static size_t Bound(size_t src_len);
    // Compresses src into dst (destination first) at level 1 in one call; -1 when the
    // stream does not finish within dst_capacity or zlib fails, else the compressed length.
    static int64_t Deflate(void* dst, size_t dst_capacity, const void* src, size_t src_len);
    // Inflates one zlib stream (source first) into exactly dst_len bytes. Returns dst_len
    // only when the stream ends and yields exactly dst_len bytes; -1 for a damaged
    // stream, one that ends short, or one that would yield more.
    static int64_t Inflate(const void* src, size_t src_len, void* dst, size_t dst_len);
};
