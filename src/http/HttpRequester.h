#pragma once
// HttpRequester: blocking HTTP/1.1 over our own sockets on the calling thread.
// Request runs one exchange after another (following redirects in a loop) within
// one time budget; HttpRequesterIo.cpp holds the socket side of an exchange.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "http/HttpBodyDecoder.h"
#include "http/HttpContent.h"
#include "http/HttpHeader.h"
#include "http/HttpTimeBudget.h"
#include "http/HttpUrl.h"
#include "http/IHttpRequester.h"

class HttpRequester : public IHttpRequester {
public:
    using HttpHeader = ::HttpHeader;

    static constexpr size_t kMaxHeaderBytes = 8192;
    static constexpr size_t kRecvBufferBytes = 64 * 1024;
    static constexpr uint32_t kMaxConnectMs = 60000;
    static constexpr int kMaxAddresses = 16;
    // Redirect bodies up to this size are read and dropped so the connection can be kept.
    static constexpr int64_t kMaxRedirectBody = 64 * 1024;

    HttpRequester();
    ~HttpRequester() override;

    void Reset(const char* url) override;
    int Request(const RequestSetting& setting) override;
    const char* GetRequest() override { return request_.c_str(); }
    const char* GetHeaderBuff() override { return headerBuff_; }
    const char* GetHeaderInfo(const char* name) override { return header_.Find(name); }
    const char* GetReplyCode() override { return header_.reply_code; }
    const char* GetContent() override { return content_.Data(); }
    int64_t GetContentLen() override { return content_.Length(); }
    const HttpCookie* GetCookie(const char* name) override;

    // Shown every body as it arrives (decoded); null: none. Not owned.
    void SetBodyObserver(HttpContent::Observer* observer) { content_.SetObserver(observer); }
    // Connections opened so far (for tests and statistics).
    int ConnectCount() const { return connectCount_; }
    // Whether a connection is open now.
    bool Connected() const { return socket_ >= 0; }

private:
    // What one exchange ends in besides an HttpResult.
    static constexpr int kRedirect = 1;

    int Exchange(const RequestSetting& setting, const std::string* rawQuery, HttpTimeBudget& budget,
                 std::string* location);
    int SendAndReceiveHeader(HttpTimeBudget& budget);
    int Connect(HttpTimeBudget& budget);
    int SendRequestData(HttpTimeBudget& budget);
    int RecvHeader(HttpTimeBudget& budget);
    int RecvBody(const RequestSetting& setting, HttpTimeBudget& budget, bool redirectBody);
    int BodyFailure(DecodeStatus status);
    int RecvControl(const RequestSetting& setting, int64_t bytes, HttpTimeBudget& budget);
    void DropRedirectBody(const RequestSetting& setting, HttpTimeBudget& budget);
    // Waits until the socket is ready for events or the budget is spent: > 0 ready, 0 not yet, < 0 error.
    int Wait(short events, const HttpTimeBudget& budget);
    // A kept connection must have nothing to read: bytes or a close there mean it is spoilt.
    bool IdleConnectionClean();
    void CloseSocket();
    void Notify(const char* step);
    const char* Host() const { return url_.host.c_str(); }

    HttpUrl url_;
    std::string requestPath_;  // the path of the last request line, for relative redirects
    int socket_ = -1;
    int connectCount_ = 0;
    uint64_t lastRequestMs_ = 0;
    int keepAliveTimeout_ = HttpHeader::kDefaultKeepAliveSeconds;
    bool responseStarted_ = false;  // a byte of the response arrived
    bool surplus_ = false;          // bytes beyond the body arrived

    std::string request_;
    char headerBuff_[kMaxHeaderBytes + 1] = {};
    size_t headerLen_ = 0;
    std::unique_ptr<char[]> recvBuff_;
    size_t pendingLen_ = 0;  // body bytes that came with the header, at the start of recvBuff_
    HttpContent content_;
    HttpHeader header_;
    HttpBodyDecoder decoder_;

    const char* notifyPath_ = "";
    const RequestSetting* notifySetting_ = nullptr;
};
