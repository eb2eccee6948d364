#pragma once
// The description of one plain HTTP request, filled by the caller and copied by
// value into the resource service's queues.
#include <cstdint>

struct HttpRequestInfo {
    static constexpr int kMaxPairs = 10;

    uint8_t unused;               // kept for the record's layout; never read
    char url[256];                // scheme, host, optional port and path, NUL-terminated
    char file_name[64];           // last component of the url, split off by the caller
    uint8_t pair_count;           // number of key/value pairs, at most kMaxPairs
    char keys[kMaxPairs][64];     // NUL-terminated
    char values[kMaxPairs][512];  // NUL-terminated
    int16_t priority;
    int32_t timeout_ms;   // -1 when unset; written by some callers, never applied
    int32_t retry_limit;  // overwritten by the service
    int32_t retry_count;  // overwritten by the service
};

// Zeroes info and marks the time-out unset.
void ResetHttpRequestInfo(HttpRequestInfo& info);

// Bounded copies into the fixed fields; each returns false (and stores nothing)
// when the text does not fit with its terminating zero, or the pairs are full.
bool SetHttpRequestUrl(HttpRequestInfo& info, const char* url);
bool SetHttpRequestFileName(HttpRequestInfo& info, const char* name);
bool AddHttpRequestPair(HttpRequestInfo& info, const char* key, const char* value);
