#pragma once
// One TCP connection: frames in, frames out.
#include <cstdint>

#include "net/FrameCutter.h"
#include "net/Job.h"
#include "net/MsgBuffItem.h"
#include "net/Mutex.h"
#include "net/NetworkHandler.h"

class TcpHandler : public BasicNetworkHandler, private FrameCutter::Sink {
public:
    static constexpr int32_t kInitialBufferBytes = 2048;
    static constexpr int32_t kShrinkAboveBytes = 2 * 1024 * 1024;

    // Takes the connected socket and switches it to non-blocking mode.
    TcpHandler(int socket, int32_t maxMessageLength);
    ~TcpHandler() override;

    void OnCanRead() override;
    void OnCanWrite() override;
    bool OnClose() override;

    // Any thread, with nothing queued or in flight: writes as much of the frame
    // (4-byte little-endian len, then the data) as the socket takes at once,
    // without waiting. Returns the bytes written; errors are left for the
    // socket thread to meet when it sends the rest.
    int64_t SendDirect(const void* data, int32_t len);
    // Any thread: appends the frame, less its first skip bytes, to the pending
    // buffer. False when memory is exhausted. The caller registers the write interest.
    bool QueueFrame(const void* data, int32_t len, int64_t skip = 0);
    // Socket thread: queues the 89-byte socket policy answer.
    void SendFlashPolicy();

private:
    void OnFrame(char* payload, int32_t length) override;
    void OnPolicyRequest() override;
    // Records the transport error, for this connection and network-wide, and queues the removal.
    void Fail(const char* text);

    FrameCutter cutter_;
    MsgBuffItem sending_;
    MsgBuffItem pending_;
    Mutex mutex_;
    int32_t sentOffset_ = 0;
    bool failed_ = false;
    char error_[JobDisconect::kErrorBytes] = {};
};
