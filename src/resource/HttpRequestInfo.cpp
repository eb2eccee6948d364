/*
 * Fills a fixed-size request record, refusing text that does not fit; ResetHttpRequestInfo has to
 * run first, since AddHttpRequestPair takes pair_count as the next free slot.
 */
#include "resource/HttpRequestInfo.h"

#include <cstring>

namespace {
bool CopyBounded(char* dst, size_t capacity, const char* src) {
    if (!src) src = "";
    size_t len = std::strlen(src);
    // Equality fails too, as the zero needs a byte: the 64-byte file_name holds at most 63
    // characters.
    if (len >= capacity) return false;
    std::memcpy(dst, src, len + 1);
    return true;
}
}  // namespace

void ResetHttpRequestInfo(HttpRequestInfo& info) {
    std::memset(&info, 0, sizeof info);
    info.timeout_ms = -1;
}

bool SetHttpRequestUrl(HttpRequestInfo& info, const char* url) {
    return CopyBounded(info.url, sizeof info.url, url);
}

bool SetHttpRequestFileName(HttpRequestInfo& info, const char* name) {
    return CopyBounded(info.file_name, sizeof info.file_name, name);
}

bool AddHttpRequestPair(HttpRequestInfo& info, const char* key, const char* value) {
    if (info.pair_count >= HttpRequestInfo::kMaxPairs) return false;
    size_t i = info.pair_count;
    // Checking both lengths before either copy leaves the slot untouched on refusal; a null value
    // is stored as empty text.
    if (!key || std::strlen(key) >= sizeof info.keys[i] ||
        (value && std::strlen(value) >= sizeof info.values[i]))
        return false;
    CopyBounded(info.keys[i], sizeof info.keys[i], key);
    CopyBounded(info.values[i], sizeof info.values[i], value);
    ++info.pair_count;
    return true;
}
