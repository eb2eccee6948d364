/*
 * Turns the compressed bytes of "xml" and "layout" resources into plain ones, in memory. A load
 * step hands over a finished read; the file's extension alone decides whether it is inflated, and
 * the result replaces the record's data and length. The inflating itself works on plain buffers,
 * so it knows nothing of load records and reports failure as a short reason for the log.
 */
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "diag/Log.h"
#include "resource/MemTool.h"
#include "resource/PathTool.h"
#include "resource/service/ResLoadSteps.h"
#include "resource/service/ResLoadStepsDetail.h"

namespace ResLoadSteps {
namespace {

// Inputs above this size start with an output of 30 times their length.
constexpr uint32_t kLargeInput = 10240;
// The smallest growth of the output buffer: 4096 bytes become 266240 rather than 8192, and from
// 256 KiB upwards doubling is at least as large.
constexpr size_t kInflateStep = 256 * 1024;

bool IsStoredTextFile(const char* path) {
    const std::string ext = PathTool::GetFileExtName(path);
    return ext == "xml" || ext == "layout";
}

// Ends the zlib stream on every return path. The zeroed z_stream selects zlib's default
// allocators, and open stays false until the init succeeds, so inflateEnd never sees a stream that
// was not set up.
struct InflateStream {
    z_stream z{};
    bool open = false;
    ~InflateStream() {
        if (open) inflateEnd(&z);
    }
};

}  // namespace

// Returns null on success, otherwise a reason as a string literal that nobody frees. After a
// failure out and outLen may still hold a partial result.
const char* InflateBounded(const unsigned char* src, uint32_t len, std::unique_ptr<unsigned char[]>& out,
                           size_t& outLen) {
    InflateStream stream;
    stream.z.next_in = const_cast<unsigned char*>(src);
    stream.z.avail_in = len;
    // 15 + 32: either wrapper, told apart by its header.
    if (inflateInit2(&stream.z, 15 + 32) != Z_OK) return "zlib init";
    stream.open = true;
    // 500 input bytes start with 4096 of output, 10240 with 40960 and 10241 with 307230.
    size_t capacity = len > kLargeInput ? size_t(len) * 30 : std::max<size_t>(size_t(len) * 4, 4096);
    capacity = std::min<size_t>(capacity, kMaxInflatedBytes);
    outLen = 0;
    for (;;) {
        std::unique_ptr<unsigned char[]> grown(new (std::nothrow) unsigned char[capacity]);
        if (!grown) return "out of memory";
        // Keeps what earlier rounds produced. The stream can go on in a new buffer because zlib
        // holds its own copy of the history it refers back to.
        if (outLen) std::memcpy(grown.get(), out.get(), outLen);
        out = std::move(grown);
        stream.z.next_out = out.get() + outLen;
        stream.z.avail_out = uInt(capacity - outLen);
        const int status = inflate(&stream.z, Z_NO_FLUSH);
        outLen = capacity - stream.z.avail_out;
        if (status == Z_STREAM_END) return nullptr;
        // Z_BUF_ERROR only means no progress was possible. The next two checks find out why: room
        // left in the output means the input ran out, a full buffer means it must grow.
        if (status != Z_OK && status != Z_BUF_ERROR) return "damaged stream";
        if (stream.z.avail_out != 0) return "stream ends short";
        if (capacity >= kMaxInflatedBytes) return "grows past the limit";
        capacity = std::min<size_t>(std::max(capacity * 2, capacity + kInflateStep), kMaxInflatedBytes);
    }
}

// Only a hint from two bytes: 0x78 0x9c passes as 30876 = 31 * 996, but so does plain text
// starting with "8O" (14415 = 31 * 465).
bool LooksCompressed(const unsigned char* data, size_t len) {
    if (len < 2) return false;
    if (data[0] == 0x1f && data[1] == 0x8b) return true;  // gzip
    // zlib: deflate method, and the header check bits make a multiple of 31.
    return (data[0] & 0x0f) == 8 && (data[0] >> 4) <= 7 && ((data[0] << 8) | data[1]) % 31 == 0;
}

bool InflateIfNeeded(ResLoadInfo& info) {
    if (!IsStoredTextFile(info.path_info.path)) return true;
    std::unique_ptr<unsigned char[]> plain;
    size_t plainLen = 0;
    const char* why = InflateBounded(info.data, info.len, plain, plainLen);
    if (why) {
        CCLog(3, "InflateIfNeeded [%s] len[%u] fail: %s", info.path_info.path, info.len, why);
        FailWith(info, RES_LOAD_FAILED);
        return false;
    }
    ReleaseData(info);
    if (!MemTool::MallocResLoadInfo(info, int64_t(plainLen))) {
        CCLog(3, "InflateIfNeeded [%s] len[%zu] fail: out of memory", info.path_info.path, plainLen);
        FailWith(info, RES_LOAD_FAILED);
        return false;
    }
    // An empty result skips the copy, since memcpy needs valid pointers even for zero bytes.
    if (plainLen) std::memcpy(info.data, plain.get(), plainLen);
    info.result = RES_LOAD_SUCCESS;
    return true;
}

}  // namespace ResLoadSteps
