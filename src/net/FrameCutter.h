#pragma once
// Cuts a TCP byte stream into frames: a 4-byte little-endian payload length
// (not counting itself) followed by the payload. Also recognises the socket
// policy request of browser plug-in clients where a frame would begin.
#include <cstdint>

class FrameCutter {
public:
    // What the cutter hands out while it consumes a read.
    class Sink {
    public:
        virtual ~Sink() = default;
        // A whole frame. The payload is message memory (MsgMemAlloc) owned by the
        // sink from now on; it is null when length is 0.
        virtual void OnFrame(char* payload, int32_t length) = 0;
        // The 23 bytes "<policy-file-request/>" and a zero byte stood where a frame began.
        virtual void OnPolicyRequest() = 0;
    };

    static constexpr int32_t kPolicyRequestBytes = 23;

    explicit FrameCutter(int32_t maxLength) : maxLength_(maxLength) {}
    ~FrameCutter();
    FrameCutter(const FrameCutter&) = delete;
    FrameCutter& operator=(const FrameCutter&) = delete;

    // Consumes the n bytes of one read. False when a length is above the maximum
    // and no policy request stands there (the stream is not ours; the rest of
    // the read is left unconsumed), or when memory for a payload is exhausted.
    bool Feed(const char* data, int32_t n, Sink& sink);
    // Drops a partly received frame.
    void Reset();

    // -4 ... -1 while header bytes are missing, 0 ... length while the payload fills.
    int32_t Fill() const { return fill_; }

private:
    char* payload_ = nullptr;
    uint8_t header_[4] = {};
    int32_t expected_ = 0;
    int32_t fill_ = -4;
    int32_t maxLength_;
};
