/*
 * Moves the bytes of one TCP connection between its socket and the job queue. Incoming data runs
 * through cutter_, whose complete frames become JobRecv jobs in OnFrame. Outgoing frames are
 * either sent at once by SendDirect or appended to pending_ by QueueFrame, from where OnCanWrite
 * swaps them into sending_. mutex_ guards pending_, while sending_ and sentOffset_ are used
 * without it. Errors end in Fail, which asks for removal; OnClose then closes the socket and
 * reports the disconnect.
 */
#include "net/TcpHandler.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/uio.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "net/BasicNetwork.h"
#include "net/PISocket.h"

namespace {
// 88 characters and the terminating zero byte.
const char kFlashPolicy[] =
    "<cross-domain-policy><allow-access-from domain=\"*\" to-ports=\"*\" /></cross-domain-policy>";
// The size includes the terminating zero, which is sent along as the end mark of the policy.
static_assert(sizeof kFlashPolicy == 89);
}  // namespace

// Takes over the socket: OnClose or the destructor closes it.
TcpHandler::TcpHandler(int socket, int32_t maxMessageLength)
    : cutter_(maxMessageLength) {
    fd = socket;
    PISocket::SetNonBlocking(fd);
    // Game messages are small and latency-bound.
    int on = 1;
    PISocket::SetSockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    sending_.CheckSize(kInitialBufferBytes);
    pending_.CheckSize(kInitialBufferBytes);
}

TcpHandler::~TcpHandler() {
    if (fd >= 0) {
        PISocket::Close(fd);
        fd = -1;
    }
}

// Keeps the first error and ignores later ones. The socket stays open here, but failed_ stops
// further reads and writes; OnClose passes error_ on in its job.
void TcpHandler::Fail(const char* text) {
    if (failed_) return;
    failed_ = true;
    snprintf(error_, sizeof error_, "%s", text);
    if (network != nullptr) {
        network->SetLastError(text);
        network->QueueRemoval(*this);
    }
}

// Takes ownership of payload, which goes into the job or is freed when there is no network to
// receive it.
void TcpHandler::OnFrame(char* payload, int32_t length) {
    if (network == nullptr) {
        MsgMemFree(payload);
        return;
    }
    Job* job = new JobRecv(id, payload, length);
    if (job == nullptr) {
        MsgMemFree(payload);
        return;
    }
    network->PushJob(job);
}

void TcpHandler::OnPolicyRequest() { SendFlashPolicy(); }

void TcpHandler::SendFlashPolicy() {
    {
        MutexLock lock(mutex_);
        if (!pending_.Append(kFlashPolicy, sizeof kFlashPolicy)) return;
    }
    // Called after the lock is released. Registering the 89 bytes is what gets the socket watched
    // for writability.
    if (network != nullptr) network->RegisterWrite(id, sizeof kFlashPolicy);
}

// Reads until the socket is empty, since an edge-triggered event is not repeated for bytes left
// behind. The pause check comes before each Recv, so reading can stop between two chunks.
void TcpHandler::OnCanRead() {
    if (fd < 0 || failed_ || network == nullptr) return;
    char* buffer = network->ReadBuffer();
    while (true) {
        if (network->ReadingPaused()) {
            // Resumed by a direct call: with edge triggering no new event comes
            // for bytes that already wait.
            network->DeferRead(*this);
            return;
        }
        long got = PISocket::Recv(fd, buffer, BasicNetwork::kReadBufferBytes);
        if (got > 0) {
            if (!cutter_.Feed(buffer, static_cast<int32_t>(got), *this)) {
                Fail("flash");
                return;
            }
            continue;
        }
        // A result of 0 is the peer's orderly close and sets no errno, so the text then shows 0
        // for both numbers.
        int error = got < 0 ? errno : 0;
        if (got < 0 && (error == EAGAIN || error == EWOULDBLOCK)) return;
        if (got < 0 && error == EINTR) continue;
        char text[JobDisconect::kErrorBytes];
        snprintf(text, sizeof text, "Recv ret  [%ld] Errno[%d]", got, error);
        Fail(text);
        return;
    }
}

// Sends sending_ to its end, then swaps in whatever was queued meanwhile, until nothing is left or
// the socket is full. For 100 swapped bytes the network's count drops by 99 at once and by 1 after
// the last byte, so it stays above zero during a partial send.
void TcpHandler::OnCanWrite() {
    if (fd < 0 || failed_ || network == nullptr) return;
    while (true) {
        if (sending_.length == 0) {
            {
                MutexLock lock(mutex_);
                // Swapping keeps the lock short: the sends below run without it, so QueueFrame
                // does not wait for them.
                sending_.Swap(pending_);
            }
            sentOffset_ = 0;
            if (sending_.length == 0) return;
            // One byte stays counted until the buffer is fully sent.
            if (sending_.length > 1) network->UnregisterWrite(id, sending_.length - 1);
        }
        while (sentOffset_ < sending_.length) {
            long sent = PISocket::Send(fd, sending_.data + sentOffset_,
                                       static_cast<size_t>(sending_.length - sentOffset_));
            if (sent > 0) {
                sentOffset_ += static_cast<int32_t>(sent);
                continue;
            }
            int error = sent < 0 ? errno : 0;
            // sending_ and sentOffset_ stay as they are, so the next writable event continues at
            // the same byte.
            if (sent < 0 && (error == EAGAIN || error == EWOULDBLOCK)) return;
            if (sent < 0 && error == EINTR) continue;
            char text[JobDisconect::kErrorBytes];
            snprintf(text, sizeof text, "Send ret  [%ld] Errno[%d]", sent, error);
            Fail(text);
            return;
        }
        network->UnregisterWrite(id, 1);
        int32_t sentBytes = sending_.length;
        // Shrinks a large buffer that was less than 30 percent used: above the threshold, a
        // capacity of 1,000,000 with 200,000 bytes sent goes down to 600,000. The 64-bit products
        // avoid overflow.
        if (sending_.capacity > kShrinkAboveBytes &&
            static_cast<int64_t>(sentBytes) * 10 < static_cast<int64_t>(sending_.capacity) * 3)
            sending_.ReduceSize(static_cast<int32_t>(static_cast<int64_t>(sending_.capacity) * 6 / 10));
        sending_.length = 0;
        sentOffset_ = 0;
    }
}

namespace {
// Writes the low byte first: a length of 300 gives 2C 01 00 00. The four prefix bytes are not
// counted in it.
void LengthPrefix(int32_t len, uint8_t header[4]) {
    for (int i = 0; i < 4; ++i) header[i] = static_cast<uint8_t>(static_cast<uint32_t>(len) >> (8 * i));
}
}  // namespace

// Tries to send prefix and body in one call without blocking. The result counts bytes from the
// start of the prefix, the same way QueueFrame counts skip. A full socket and an error both give
// 0, and Fail is not called here.
int64_t TcpHandler::SendDirect(const void* data, int32_t len) {
    if (fd < 0 || failed_ || len < 0 || (len > 0 && data == nullptr)) return 0;
    uint8_t header[4];
    LengthPrefix(len, header);
    iovec parts[2] = {{header, 4}, {const_cast<void*>(data), static_cast<size_t>(len)}};
    msghdr message{};
    message.msg_iov = parts;
    message.msg_iovlen = len > 0 ? 2 : 1;
    ssize_t sent;
    do {
        sent = sendmsg(fd, &message, MSG_DONTWAIT | MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
    return sent > 0 ? sent : 0;
}

// Queues what remains of a frame after skip bytes. With len 10, skip 2 queues two prefix bytes and
// the whole body, and skip 6 queues the last 8 body bytes. It does not call RegisterWrite, so the
// caller must see to that.
bool TcpHandler::QueueFrame(const void* data, int32_t len, int64_t skip) {
    if (len < 0 || (len > 0 && data == nullptr) || skip < 0 || skip > static_cast<int64_t>(len) + 4) return false;
    uint8_t header[4];
    LengthPrefix(len, header);
    MutexLock lock(mutex_);
    int32_t before = pending_.length;
    bool ok = true;
    if (skip < 4) ok = pending_.Append(header + skip, static_cast<int32_t>(4 - skip));
    int64_t dataSkip = skip > 4 ? skip - 4 : 0;
    if (ok) ok = pending_.Append(static_cast<const char*>(data) + dataSkip, static_cast<int32_t>(len - dataSkip));
    // Undoes a half-appended frame, because a prefix without its body would shift every later
    // frame in the stream.
    if (!ok) pending_.length = before;
    return ok;
}

bool TcpHandler::OnClose() {
    bool queued = false;
    if (fd >= 0) {
        PISocket::Shutdown(fd, SHUT_RDWR);
        PISocket::Close(fd);
        // Marks the socket closed, so neither a second OnClose nor the destructor closes it again,
        // and no second disconnect job is queued.
        fd = -1;
        if (network != nullptr) {
            Job* job = new JobDisconect(id, error_);
            if (job != nullptr) {
                network->PushJob(job);
                queued = true;
            }
        }
    }
    sending_.Clear();
    {
        MutexLock lock(mutex_);
        pending_.Clear();
    }
    cutter_.Reset();
    return queued;
}
