#pragma once
// What one HTTP request asks for: method, path below the base URL, one time
// budget for the whole request, range, the progress callbacks and the pairs
// that become the query, the POST form and the Cookie line.
#include <cstdint>

// Called after each receive step of the body with the bytes of that step and the
// announced content length (-1 when unknown): < 0 stops the transfer, > 0 pauses
// that many milliseconds.
using HttpRecvControl = int (*)(void* user, int64_t bytes, int64_t contentLength);
// Called at each step of a request with the setting's path and the step's text.
using HttpStepNotify = void (*)(void* user, const char* path, const char* step);

struct RequestSetting {
    static constexpr int kMaxPairs = 16;
    static constexpr uint32_t kNoTimeout = 0xFFFFFFFFu;
    static constexpr int kDefaultMaxRedirects = 10;
    static constexpr int64_t kDefaultMaxBodyBytes = 256ll * 1024 * 1024;

    // One key and value; a list of pairs ends at the first null or empty key.
    struct Pair {
        const char* key = nullptr;
        const char* value = nullptr;
    };

    int32_t method = 0;  // 0 GET, 1 POST
    const char* path = "";
    uint32_t timeout = kNoTimeout;  // milliseconds for the whole request, redirects included
    int64_t range_start = 0;
    int64_t range_end = 0;
    HttpRecvControl recv_ctrl = nullptr;
    void* recv_ctrl_user = nullptr;
    HttpStepNotify step_notify = nullptr;
    void* step_notify_user = nullptr;
    Pair query_pairs[kMaxPairs];
    Pair form_pairs[kMaxPairs];
    Pair cookie_pairs[kMaxPairs];
    // Redirects followed before the request fails with -1.
    int max_redirects = kDefaultMaxRedirects;
    // Cap on the decoded content; more fails the request with -1.
    int64_t max_body_bytes = kDefaultMaxBodyBytes;
};
