/*
 * Carries a request from the caller's setting to a final result code, following redirects and
 * reusing the open connection where it can. Request loops over Exchange, which builds the request,
 * has SendAndReceiveHeader connect and fetch the header, and then picks by reply code between
 * redirect, error and body. The URL, the socket and the last response live in the object between
 * calls, so Reset has to set the URL before Request. A single time budget is handed through the
 * hops and the retry.
 */
#include "http/HttpRequester.h"

#include <strings.h>

#include "diag/Log.h"
#include "http/HttpRequestWriter.h"
#include "net/PISocket.h"

IHttpRequester* IHttpRequester::Create() { return new HttpRequester(); }

// Counterpart of Create: the requester came from new, and its virtual destructor also closes the
// socket.
void IHttpRequester::Dettory(IHttpRequester* requester) { delete requester; }

HttpRequester::HttpRequester() : recvBuff_(new char[kRecvBufferBytes]) {
    PISocket::Startup();
    content_.Clear(RequestSetting::kDefaultMaxBodyBytes);
}

HttpRequester::~HttpRequester() { CloseSocket(); }

void HttpRequester::Reset(const char* url) {
    HttpUrl next = ParseHttpUrl(url);
    // Compared before url_ is overwritten: a connection to the same host and port survives a
    // Reset, so several paths of one server can share it.
    bool sameServer = strcasecmp(next.host.c_str(), url_.host.c_str()) == 0 && next.port == url_.port;
    if (!sameServer) CloseSocket();
    url_ = std::move(next);
    content_.Clear(RequestSetting::kDefaultMaxBodyBytes);
    header_.Clear();
    headerLen_ = 0;
    headerBuff_[0] = 0;
    pendingLen_ = 0;
}

const HttpCookie* HttpRequester::GetCookie(const char* name) {
    auto it = header_.cookies.find(name != nullptr ? name : "");
    // The pointer leads into header_, so it must not be kept across the next Reset or Request.
    return it == header_.cookies.end() ? nullptr : &it->second;
}

void HttpRequester::Notify(const char* step) {
    // notifySetting_ is set only while Request runs, so the caller's setting need not outlive that
    // call.
    if (notifySetting_ != nullptr && notifySetting_->step_notify != nullptr)
        notifySetting_->step_notify(notifySetting_->step_notify_user, notifyPath_, step);
}

int HttpRequester::Request(const RequestSetting& setting) {
    HttpTimeBudget budget(setting.timeout);
    notifySetting_ = &setting;
    notifyPath_ = setting.path != nullptr ? setting.path : "";
    HttpUrl base = url_;  // a redirect moves the base only for this request
    RequestSetting hop = setting;
    std::string rawQuery;
    const std::string* query = nullptr;  // after a redirect: the query of its Location, as it is
    int rc = kHttpOk;
    for (int redirects = 0;; ++redirects) {
        std::string location;
        rc = Exchange(hop, query, budget, &location);
        if (rc != kRedirect) break;
        // The counter holds the redirects already followed: with max_redirects 2, two are followed
        // and a third redirect answer fails the request.
        if (redirects >= setting.max_redirects) {
            CCLog(4, "HttpRequester::Redirect error, too many redirects, hostname [%s]", Host());
            CloseSocket();
            rc = kHttpFailed;
            break;
        }
        // The location is resolved against the URL and path just requested, so this must come
        // before Reset replaces url_. The target is then cut at "?": the front part becomes the
        // new URL, the rest goes out unchanged through query, and hop.path is emptied because the
        // URL now holds the whole path.
        std::string target = ResolveLocation(url_, requestPath_, location);
        size_t mark = target.find('?');
        rawQuery = mark == std::string::npos ? "" : target.substr(mark + 1);
        Reset(target.substr(0, mark).c_str());
        query = &rawQuery;
        hop.path = "";
    }
    if (rc != kHttpOk) CloseSocket();  // a failed exchange leaves the stream in an unknown state
    // After a redirect the open socket may belong to another server than base. It has to go before
    // base is put back, or the next Request would send to the wrong host.
    if (strcasecmp(base.host.c_str(), url_.host.c_str()) != 0 || base.port != url_.port) CloseSocket();
    url_ = std::move(base);
    notifySetting_ = nullptr;
    return rc;
}

int HttpRequester::Exchange(const RequestSetting& setting, const std::string* rawQuery, HttpTimeBudget& budget,
                            std::string* location) {
    Notify("Request Started");
    if (!url_.valid) {
        CCLog(4, "HttpRequester::Request error, bad url, hostname [%s]", Host());
        return kHttpFailed;
    }
    if (socket_ >= 0) {
        // Idle time counts from the sending of the last request. Three seconds are held back so
        // that the server does not close first: a timeout of 10 allows 7000 ms. The comparison is
        // signed because a timeout below 3 makes the limit negative, which rules out reuse.
        uint64_t idleMs = HttpTimeBudget::NowMs() - lastRequestMs_;
        if (static_cast<int64_t>(idleMs) > (static_cast<int64_t>(keepAliveTimeout_) - 3) * 1000 ||
            !IdleConnectionClean())
            CloseSocket();
    }
    if (!BuildRequest(url_, setting, rawQuery, request_)) {
        Notify("Send Request Data Failed");
        CCLog(4, "HttpRequester::Request error, request does not fit, hostname [%s]", Host());
        return kHttpFailed;
    }
    // The path of the request line ("GET /path?query HTTP/1.1"), for relative redirects.
    size_t pathStart = request_.find(' ') + 1;
    requestPath_.assign(request_, pathStart, request_.find_first_of("? ", pathStart) - pathStart);

    int rc = SendAndReceiveHeader(budget);
    if (rc != kHttpOk) return rc;
    // Kept apart from header_, which Reset clears while the connection may stay open.
    keepAliveTimeout_ = header_.keep_alive_timeout;
    Notify("Recv Header Finished");

    char kind = header_.reply_code[0];
    if (kind == '3') {
        Notify("Redirect Started");
        const char* where = header_.Find("Location");
        if (where != nullptr && *where != 0) {
            *location = where;
            DropRedirectBody(setting, budget);
            return kRedirect;
        }
        CloseSocket();
        CCLog(4, "HttpRequester::Redirect error, could not find location, hostname [%s]", Host());
        rc = kHttpFailed;
    } else if (kind != '2') {
        // The body of an error reply is not read, so its bytes would stand in front of the next
        // response on this connection.
        CloseSocket();
        if (header_.reply_code[0] == '4' && header_.reply_code[1] == '0' && header_.reply_code[2] == '4') {
            CCLog(4, "HttpRequester::RecvData error, file not exist, reply code [404], hostname [%s]", Host());
            rc = kHttpNotFound;
        } else {
            CCLog(4, "HttpRequester::RecvData error, server error, reply code [%c%c%c], hostname [%s]",
                  header_.reply_code[0], header_.reply_code[1], header_.reply_code[2], Host());
            rc = kHttpServerError;
        }
    } else {
        rc = RecvBody(setting, budget, false);
    }
    if (rc != kHttpOk) {
        Notify("Recv Data Failed");
        CCLog(4, "HttpRequester::Request error, recv data failed, hostname [%s]", Host());
        return rc;
    }
    // surplus_ covers extra bytes already read, and the poll covers bytes or a close still waiting
    // on the socket. If the body ended with the connection, the socket is already gone and both
    // calls do nothing harmful.
    if (!header_.keep_alive || surplus_ || !IdleConnectionClean()) CloseSocket();
    Notify("All Successed");
    return kHttpOk;
}

int HttpRequester::SendAndReceiveHeader(HttpTimeBudget& budget) {
    for (int attempt = 0;; ++attempt) {
        bool reused = socket_ >= 0;
        if (!reused) {
            int rc = Connect(budget);
            if (rc == kHttpConnectTimeout) {
                Notify("Connect Timeout");
                CCLog(4, "HttpRequester::Request error, connect timeout, timeout [%u ms], hostname [%s]",
                      budget.TimeoutMs(), Host());
                return rc;
            }
            if (rc != kHttpOk) {
                Notify("Connect Failed");
                CCLog(4, "HttpRequester::Request error, connect failed, hostname [%s]", Host());
                return rc;
            }
        }
        lastRequestMs_ = HttpTimeBudget::NowMs();
        responseStarted_ = false;
        int rc = SendRequestData(budget);
        // A first failure on a kept connection is not reported yet but falls through to the retry
        // test below. A time-out is reported at once, since the budget is shared and a second try
        // would have no time left.
        if (rc != kHttpOk && !(reused && rc == kHttpFailed && attempt == 0)) {
            Notify("Send Request Data Failed");
            CCLog(4, "HttpRequester::Request error, send request data failed, hostname [%s]", Host());
            return rc;
        }
        if (rc == kHttpOk) {
            Notify("Send Request Data Finished");
            rc = RecvHeader(budget);
        }
        if (rc == kHttpOk) return rc;
        // A kept connection the server has closed fails before the first response byte:
        // the request never reached it, so it is sent once more on a new connection.
        if (reused && rc == kHttpFailed && !responseStarted_ && attempt == 0) {
            CCLog(4, "HttpRequester::Request, kept connection was closed, connecting again, hostname [%s]", Host());
            // With socket_ at -1 the next round connects afresh, so reused is false there and no
            // third round can follow.
            CloseSocket();
            continue;
        }
        Notify("Recv Data Failed");
        CCLog(4, "HttpRequester::Request error, recv data failed, hostname [%s]", Host());
        return rc;
    }
}

void HttpRequester::DropRedirectBody(const RequestSetting& setting, HttpTimeBudget& budget) {
    // Unread bytes of the redirect would be taken for the next response, so the body
    // is read out when it is small and framed, and otherwise the connection goes.
    bool readable = header_.keep_alive && FramingOf(header_) != BodyFraming::UntilClose &&
                    header_.content_length <= kMaxRedirectBody;
    // The order matters: RecvBody sets surplus_, so that flag means something only after the call.
    // A missing length is -1 and passes the size test above; RecvBody then hands the same limit to
    // the decoder.
    if (!readable || RecvBody(setting, budget, true) != kHttpOk || !header_.keep_alive || surplus_) CloseSocket();
}
