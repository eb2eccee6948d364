#pragma once
// The blocking HTTP/1.1 client of the worker threads. One instance belongs to one
// thread and serves one request at a time; it keeps its connection alive between
// requests to the same host and port.
#include <cstdint>

#include "http/HttpHeader.h"
#include "http/RequestSetting.h"

// What Request returns.
enum HttpResult : int {
    kHttpOk = 0,
    kHttpFailed = -1,  // socket, DNS, poll, send, receive, zlib, framing, size or redirect failure
    kHttpConnectTimeout = -2,
    kHttpSendTimeout = -3,
    kHttpHeaderTimeout = -4,  // time-out while waiting for the header
    kHttpBodyTimeout = -5,    // time-out while receiving the body
    kHttpServerError = -6,    // reply code 4xx/5xx other than 404 (or no known class)
    kHttpStopped = -7,        // stopped by the receive-control callback
    kHttpNotFound = -8,       // reply code 404
};

class IHttpRequester {
public:
    using RequestSetting = ::RequestSetting;

    virtual ~IHttpRequester() = default;
    // Takes the base URL "http://host[:port][/base]" for the next requests; the open
    // connection is kept only when host and port stay the same.
    virtual void Reset(const char* url) = 0;
    // Performs one request below the base URL; an HttpResult.
    virtual int Request(const RequestSetting& setting) = 0;
    // The bytes of the last request sent.
    virtual const char* GetRequest() = 0;
    // The raw header of the last response.
    virtual const char* GetHeaderBuff() = 0;
    // A header line's value (name in any letter case), or null.
    virtual const char* GetHeaderInfo(const char* name) = 0;
    // The three reply-code characters ("" before a response).
    virtual const char* GetReplyCode() = 0;
    // The decoded body, NUL-terminated; incomplete after a failure.
    virtual const char* GetContent() = 0;
    virtual int64_t GetContentLen() = 0;
    // A cookie the last response set, or null.
    virtual const HttpCookie* GetCookie(const char* name) = 0;

    static IHttpRequester* Create();
    // Deletes a requester made by Create; null is allowed.
    static void Dettory(IHttpRequester* requester);
};
