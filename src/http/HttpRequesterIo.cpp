// The socket side of one exchange: connect, send, and receive header and body,
// each wait bounded by what is left of the request's budget.
#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <cinttypes>
#include <cstring>

#include "diag/Log.h"
#include "http/HttpRequester.h"
#include "net/PISocket.h"

namespace {

// EINTR is grouped with the would-block codes, so a call broken off by a signal is tried again
// instead of costing the connection.
bool WouldBlock(int error) { return error == EAGAIN || error == EWOULDBLOCK || error == EINTR; }

}  // namespace

// May be called repeatedly: failure paths close the socket where they notice the error, and
// Request closes again on any failed result. The -1 is what the reuse tests look at, and the
// timeout goes back to its default because the old value belonged to the old connection. Header
// and content stay readable.
void HttpRequester::CloseSocket() {
    if (socket_ >= 0) {
        PISocket::Shutdown(socket_, SHUT_RDWR);
        PISocket::Close(socket_);
    }
    socket_ = -1;
    keepAliveTimeout_ = HttpHeader::kDefaultKeepAliveSeconds;
}

int HttpRequester::Wait(short events, const HttpTimeBudget& budget) {
    pollfd entry{socket_, events, 0};
    int rc = poll(&entry, 1, budget.PollMs());
    // A signal counts as "not yet", like an expired poll; the callers then go round their loop,
    // try the socket again and look at the budget. POLLERR and POLLHUP are left to count as ready,
    // so that the next Send or Recv reports the actual error.
    if (rc < 0) return errno == EINTR ? 0 : -1;
    if (rc > 0 && (entry.revents & POLLNVAL)) return -1;
    return rc;
}

bool HttpRequester::IdleConnectionClean() {
    if (socket_ < 0) return true;
    pollfd entry{socket_, POLLIN, 0};
    // A zero timeout only takes a look. Waiting bytes, a close by the server and a failed poll all
    // give a non-zero result and so count as not clean.
    return poll(&entry, 1, 0) == 0;
}

// Resolves the host, tries at most two of its addresses and hands over a non-blocking socket in
// socket_. No socket may be open on entry, since it would be overwritten and leaked.
int HttpRequester::Connect(HttpTimeBudget& budget) {
    if (socket_ >= 0) {
        CCLog(4, "HttpRequester::Connect error, socket has been valid");
        return kHttpFailed;
    }
    sockaddr_in addresses[kMaxAddresses];
    // The lookup is given no time limit, so the budget is checked right after it.
    int count = PISocket::GetIPList(Host(), url_.port.c_str(), addresses, kMaxAddresses);
    Notify("DNS Finished");
    if (count <= 0) {
        CCLog(4, "HttpRequester::Connect error, the number of ip is zero, hostname [%s]", Host());
        return kHttpFailed;
    }
    if (budget.Spent()) {
        CCLog(4, "HttpRequester::Connect error, connect timeout [%u ms]", budget.TimeoutMs());
        return kHttpConnectTimeout;
    }
    int fd = -1;
    int tried = 0;
    bool attemptTimedOut = false;
    for (; tried < 2 && tried < count && fd < 0; ++tried) {
        if (tried > 0 && budget.Spent()) break;
        // Each try gets what is left of the budget, but 60 seconds at most: with 90 seconds left,
        // a first address that does not answer uses 60 and the second gets the remaining 30.
        uint32_t limit = budget.Remaining() < kMaxConnectMs ? budget.Remaining() : kMaxConnectMs;
        uint64_t started = HttpTimeBudget::NowMs();
        fd = PISocket::Connect(addresses[tried], limit);
        attemptTimedOut = fd < 0 && HttpTimeBudget::NowMs() - started >= limit;
    }
    if (fd < 0) {
        // A connect that used up all the time it had is a time-out (a full backlog drops the SYN).
        if (budget.Spent() || attemptTimedOut) {
            CCLog(4, "HttpRequester::Connect error, connect timeout [%u ms], hostname [%s]", budget.TimeoutMs(),
                  Host());
            return kHttpConnectTimeout;
        }
        // tried is at least 1 here, because count is positive and the first try cannot be skipped,
        // so tried - 1 is the address tried last. The address is stored in network byte order,
        // hence ntohl.
        std::string ip = PISocket::IPToString(ntohl(addresses[tried - 1].sin_addr.s_addr));
        if (tried > 1)
            CCLog(4, "HttpRequester::Connect error, reconnect error, hostname [%s] ip[%s] port[%d]", Host(), ip.c_str(),
                  url_.PortNumber());
        else
            CCLog(4, "HttpRequester::Connect error, connect error, hostname [%s] ip[%s] port[%d]", Host(), ip.c_str(),
                  url_.PortNumber());
        return kHttpFailed;
    }
    // Stored before the checks below so that CloseSocket can release it if they fail.
    socket_ = fd;
    if (budget.Spent()) {
        CloseSocket();
        CCLog(4, "HttpRequester::Connect error, connect timeout [%u ms], hostname [%s]", budget.TimeoutMs(), Host());
        return kHttpConnectTimeout;
    }
    // The send and receive loops call the socket first and wait only when it would block. On a
    // blocking socket those calls could hang far past the budget.
    if (PISocket::SetNonBlocking(socket_) != 0) {
        CloseSocket();
        CCLog(4, "HttpRequester::Connect error, set FIONBIO error, hostname [%s]", Host());
        return kHttpFailed;
    }
    ++connectCount_;
    Notify("Socket Connect Finished");
    return kHttpOk;
}

// Sends request_ to its end, going on after partial sends: if 600 of 1000 bytes are taken, the
// next call starts at offset 600 with 400. Each failure closes the socket, because a half-sent
// request leaves the connection useless.
int HttpRequester::SendRequestData(HttpTimeBudget& budget) {
    size_t sent = 0;
    while (sent < request_.size()) {
        long n = PISocket::Send(socket_, request_.data() + sent, request_.size() - sent);
        if (n > 0) {
            sent += static_cast<size_t>(n);
            continue;
        }
        if (n == 0) {
            CloseSocket();
            CCLog(4, "HttpRequester::SendRequestData error, send count is zero, hostname [%s]", Host());
            return kHttpFailed;
        }
        if (!WouldBlock(errno)) {
            CloseSocket();
            CCLog(4, "HttpRequester::SendRequestData error, send error, hostname [%s]", Host());
            return kHttpFailed;
        }
        if (budget.Spent()) {
            CloseSocket();
            CCLog(4, "HttpRequester::SendRequestData error, send request timeout, hostname [%s]", Host());
            return kHttpSendTimeout;
        }
        if (Wait(POLLOUT, budget) < 0) {
            CloseSocket();
            CCLog(4, "HttpRequester::SendRequestData error, select socket error, hostname [%s]", Host());
            return kHttpFailed;
        }
    }
    return kHttpOk;
}

// Reads until the header is complete and parses it. On success headerBuff_ holds just the header,
// ended by a null, and body bytes that came along wait at the start of recvBuff_ with their count
// in pendingLen_, where RecvBody takes them up.
int HttpRequester::RecvHeader(HttpTimeBudget& budget) {
    header_.Clear();
    headerLen_ = 0;
    headerBuff_[0] = 0;
    pendingLen_ = 0;
    while (true) {
        // Searched before receiving, because after an interim answer the real header may already
        // be in the buffer and waiting for more bytes could then run into the time-out.
        size_t end = FindHeaderEnd(headerBuff_, headerLen_);
        if (end > 0) {
            if (!ParseHttpHeader(headerBuff_, end, header_)) {
                CloseSocket();
                CCLog(4, "HttpRequester::RecvData error, bad response header, hostname [%s]", Host());
                return kHttpFailed;
            }
            if (header_.reply_code[0] == '1') {  // an interim answer: the real one follows
                // The ranges can overlap, hence memmove. With 125 bytes held and an interim answer
                // of 25, the other 100 move to the front and are searched next.
                memmove(headerBuff_, headerBuff_ + end, headerLen_ - end);
                headerLen_ -= end;
                continue;
            }
            pendingLen_ = headerLen_ - end;
            // The body bytes must be copied out before the null below overwrites the first of
            // them. They fit, as the header buffer takes 8192 bytes and recvBuff_ has 65536.
            memcpy(recvBuff_.get(), headerBuff_ + end, pendingLen_);
            headerBuff_[end] = 0;
            headerLen_ = end;
            return kHttpOk;
        }
        // Without this test a full buffer would make the next Recv ask for zero bytes, and its
        // result of 0 would look like a close by the server.
        if (headerLen_ >= kMaxHeaderBytes) {
            CloseSocket();
            CCLog(4,
                  "HttpRequester::RecvData error, header current length is larger than max length[%d], hostname [%s]",
                  static_cast<int>(kMaxHeaderBytes), Host());
            return kHttpFailed;
        }
        long n = PISocket::Recv(socket_, headerBuff_ + headerLen_, kMaxHeaderBytes - headerLen_);
        if (n > 0) {
            responseStarted_ = true;
            headerLen_ += static_cast<size_t>(n);
            headerBuff_[headerLen_] = 0;
            continue;
        }
        // On a kept connection that has not yet delivered a byte, this failure is what leads
        // SendAndReceiveHeader to connect again.
        if (n == 0) {
            CloseSocket();
            CCLog(4, "HttpRequester::RecvData error, recv null data, hostname [%s]", Host());
            return kHttpFailed;
        }
        if (!WouldBlock(errno)) {
            CloseSocket();
            CCLog(4, "HttpRequester::RecvData error, recv error, m_hostname [%s]", Host());
            return kHttpFailed;
        }
        if (budget.Spent()) {
            CloseSocket();
            CCLog(4, "HttpRequester::RecvData error, recv data timeout, timeout [%u ms], hostname [%s]",
                  budget.TimeoutMs(), Host());
            return kHttpHeaderTimeout;
        }
        if (Wait(POLLIN, budget) < 0) {
            CloseSocket();
            CCLog(4, "HttpRequester::RecvData error, select socket error, hostname [%s]", Host());
            return kHttpFailed;
        }
    }
}

// Closes the connection, since the place in the stream is lost, and logs the reason; the caller of
// Request sees the same kHttpFailed for each status.
int HttpRequester::BodyFailure(DecodeStatus status) {
    CloseSocket();
    switch (status) {
        case DecodeStatus::BadFraming:
            CCLog(4, "HttpRequester::RecvData error, bad chunk, hostname [%s]", Host());
            break;
        case DecodeStatus::BadEncoding:
            CCLog(4, "HttpRequester::RecvData error, inflate error, hostname [%s]", Host());
            break;
        case DecodeStatus::TooLarge:
            CCLog(4, "HttpRequester::RecvData error, content larger than max length[%" PRId64 "], hostname [%s]",
                  content_.Limit(), Host());
            break;
        case DecodeStatus::ZlibInit:
            CCLog(4, "HttpRequester::RecvData error, init zlib error, hostname [%s]", Host());
            break;
        default:
            CCLog(4, "HttpRequester::RecvData error, out of memory, hostname [%s]", Host());
            break;
    }
    return kHttpFailed;
}

int HttpRequester::RecvControl(const RequestSetting& setting, int64_t bytes, HttpTimeBudget& budget) {
    if (setting.recv_ctrl == nullptr) return kHttpOk;
    // The callback's answer steers the transfer: a negative value stops it, 0 goes on at once, and
    // a positive value is a pause in milliseconds. The length passed along is -1 when the response
    // did not give one.
    int order = setting.recv_ctrl(setting.recv_ctrl_user, bytes, header_.content_length);
    if (order < 0) {
        CloseSocket();
        CCLog(4, "HttpRequester::RecvData error, recv ctrl stop, hostname [%s]", Host());
        return kHttpStopped;
    }
    for (int left = order; left > 0 && !budget.Spent();) {
        // The pause is slept in steps of at most 10 ms, so 25 becomes 10, 10 and 5, and the budget
        // is checked between them. A step is also cut to the time left, so a long pause cannot
        // outlast the budget by much.
        unsigned step = left < 10 ? static_cast<unsigned>(left) : 10u;
        if (step > budget.Remaining()) step = budget.Remaining();
        PISleep(step);
        left -= static_cast<int>(step);
    }
    if (order > 0 && budget.Spent()) {
        CloseSocket();
        CCLog(4, "HttpRequester::RecvData error, recv data timeout in parsing chunk, timeout [%u ms], hostname [%s]",
              budget.TimeoutMs(), Host());
        return kHttpBodyTimeout;
    }
    return kHttpOk;
}

// Receives the body into content_ through the decoder, first from the bytes that came with the
// header and then from the socket, until the decoder is done, the server closes or the budget
// ends. RecvHeader must have succeeded before, as framing, length and encoding come from header_.
int HttpRequester::RecvBody(const RequestSetting& setting, HttpTimeBudget& budget, bool redirectBody) {
    surplus_ = false;
    // A redirect body is only read to clear the connection, so it gets its own small limit and the
    // caller's receive callback is not run for it.
    int64_t limit = redirectBody ? kMaxRedirectBody : setting.max_body_bytes;
    DecodeStatus status =
        decoder_.Start(FramingOf(header_), header_.content_length, header_.content_encoding, limit, &content_);
    if (status != DecodeStatus::More) return BodyFailure(status);
    bool control = !redirectBody;
    if (pendingLen_ > 0 && !decoder_.IsDone()) {
        size_t used = 0;
        status = decoder_.Feed(recvBuff_.get(), pendingLen_, &used);
        // If the decoder uses 100 of 120 bytes, the other 20 belong to no body; the flag makes
        // Exchange or DropRedirectBody give up the connection.
        surplus_ = used < pendingLen_;
        if (status != DecodeStatus::More && status != DecodeStatus::Done) return BodyFailure(status);
        if (!decoder_.IsDone() && control) {
            int rc = RecvControl(setting, static_cast<int64_t>(pendingLen_), budget);
            if (rc != kHttpOk) return rc;
        }
    } else if (pendingLen_ > 0) {
        // The decoder was done before it got any data, so whatever came after the header is
        // surplus.
        surplus_ = true;
    }
    pendingLen_ = 0;
    while (!decoder_.IsDone()) {
        // Checked every round, so a server that never pauses cannot stretch the budget either.
        if (budget.Spent()) {
            CloseSocket();
            CCLog(4,
                  "HttpRequester::RecvData error, recv data timeout in parsing chunk, timeout [%u ms], hostname [%s]",
                  budget.TimeoutMs(), Host());
            return kHttpBodyTimeout;
        }
        long n;
        // In direct mode the bytes are received where the decoder wants them, which spares a copy
        // through recvBuff_. The answer is kept in a variable because the handling after Recv must
        // match the way the bytes were read.
        bool direct = decoder_.Direct();
        if (direct) {
            size_t room = 0;
            char* space = decoder_.DirectSpace(&room);
            if (space == nullptr) return BodyFailure(DecodeStatus::NoMemory);
            n = PISocket::Recv(socket_, space, room);
        } else {
            n = PISocket::Recv(socket_, recvBuff_.get(), kRecvBufferBytes);
        }
        if (n > 0) {
            if (direct) {
                status = decoder_.CommitDirect(static_cast<size_t>(n));
            } else {
                size_t used = 0;
                status = decoder_.Feed(recvBuff_.get(), static_cast<size_t>(n), &used);
                surplus_ = used < static_cast<size_t>(n);
            }
            if (status != DecodeStatus::More && status != DecodeStatus::Done) return BodyFailure(status);
            // Leaves before the callback, so the piece that completes the body is not reported to
            // it.
            if (decoder_.IsDone()) break;
            if (control) {
                // n counts bytes as they came off the socket, before inflation, so a sum of these
                // calls is not the length of the decoded content.
                int rc = RecvControl(setting, n, budget);
                if (rc != kHttpOk) return rc;
            }
            continue;
        }
        if (n == 0) {
            CloseSocket();
            // A close may be the regular end of a body, so the decoder decides: Done makes it a
            // success, although the connection is gone. An unfinished compressed stream gets the
            // inflate message, and anything else counts as cut short.
            status = decoder_.Finish();
            if (status == DecodeStatus::Done) return kHttpOk;
            if (status == DecodeStatus::BadEncoding) return BodyFailure(status);
            CCLog(4, "HttpRequester::RecvData error, recv null data but unfinish in parsing chunk, hostname [%s]",
                  Host());
            return kHttpFailed;
        }
        if (!WouldBlock(errno)) {
            CloseSocket();
            CCLog(4, "HttpRequester::RecvData error, recv data error in paring chunk, hostname [%s]", Host());
            return kHttpFailed;
        }
        // A result of 0 just goes round again: the budget is checked at the top, then Recv is
        // tried once more.
        if (Wait(POLLIN, budget) < 0) {
            CloseSocket();
            CCLog(4, "HttpRequester::RecvData error, select socket error in parsing chunk, hostname [%s]", Host());
            return kHttpFailed;
        }
    }
    return kHttpOk;
}
