/*
 * Rebuilds length-prefixed frames from reads that may split or join them anywhere. Feed loops over
 * one read, first completing the header, then the payload, and keeps header_, payload_, expected_
 * and fill_ between calls so that the next read continues where this one stopped. Finished
 * payloads pass to the sink.
 */
#include "net/FrameCutter.h"

#include <algorithm>
#include <cstring>

#include "net/NetMemory.h"

namespace {
// Includes the terminating zero byte.
const char kPolicyRequest[FrameCutter::kPolicyRequestBytes] = "<policy-file-request/>";
}  // namespace

FrameCutter::~FrameCutter() { Reset(); }

void FrameCutter::Reset() {
    MsgMemFree(payload_);
    payload_ = nullptr;
    expected_ = 0;
    fill_ = -4;
}

bool FrameCutter::Feed(const char* data, int32_t n, Sink& sink) {
    int32_t pos = 0;
    while (pos < n) {
        if (fill_ < 0) {
            // A policy request is recognised only when the whole of it is in this read.
            int32_t frameStart = fill_ == -4 ? pos : -1;
            int32_t take = std::min(-fill_, n - pos);
            // The negative fill_ counts the missing header bytes: after two of four it is -2, so
            // the next byte lands in header_[2].
            memcpy(header_ + (4 + fill_), data + pos, static_cast<size_t>(take));
            fill_ += take;
            pos += take;
            if (fill_ < 0) break;
            // Explicit little-endian: the wire order, whatever the machine's.
            uint32_t length = static_cast<uint32_t>(header_[0]) | static_cast<uint32_t>(header_[1]) << 8 |
                              static_cast<uint32_t>(header_[2]) << 16 |
                              static_cast<uint32_t>(header_[3]) << 24;
            // The policy text begins with "<pol", which reads as length 0x6C6F703C, so it is
            // looked for only once a length proves too large.
            if (length > static_cast<uint32_t>(maxLength_)) {
                if (frameStart >= 0 && n - frameStart >= kPolicyRequestBytes &&
                    memcmp(data + frameStart, kPolicyRequest, kPolicyRequestBytes) == 0) {
                    sink.OnPolicyRequest();
                    // Only four bytes were taken as a header; the position moves past the whole
                    // request, and a normal frame may follow in the same read.
                    pos = frameStart + kPolicyRequestBytes;
                    fill_ = -4;
                    continue;
                }
                fill_ = -4;
                return false;
            }
            expected_ = static_cast<int32_t>(length);
            if (expected_ > 0) {
                payload_ = static_cast<char*>(MsgMemAlloc(length));
                if (payload_ == nullptr) {
                    Reset();
                    return false;
                }
            }
            fill_ = 0;
        }
        int32_t take = std::min(expected_ - fill_, n - pos);
        if (take > 0) {
            memcpy(payload_ + fill_, data + pos, static_cast<size_t>(take));
            fill_ += take;
            pos += take;
        }
        // A zero length gets here with fill_ and expected_ both 0, so an empty frame is delivered
        // at once with a null payload.
        if (fill_ == expected_) {
            char* payload = payload_;
            int32_t length = expected_;
            // The members are cleared before the sink is called, since the payload is the sink's
            // from then on and Reset must not free it too.
            payload_ = nullptr;
            expected_ = 0;
            fill_ = -4;
            sink.OnFrame(payload, length);
        } else {
            break;
        }
    }
    return true;
}
