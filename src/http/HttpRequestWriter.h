#pragma once
// Writes the bytes of one request: request line, the fixed header lines, range,
// cookies and, for POST, the form body.
#include <cstddef>
#include <string>

#include "http/HttpUrl.h"
#include "http/RequestSetting.h"

constexpr size_t kMaxRequestUrl = 2048;
constexpr size_t kMaxRequestBytes = 65536;

// The URL after the leading "/" of the request line: base path, setting path and
// query. rawQuery (already encoded, from a Location) replaces the setting's query
// pairs when not null. False when it would exceed kMaxRequestUrl.
bool BuildRequestUrl(const HttpUrl& url, const RequestSetting& setting, const std::string* rawQuery, std::string& out);

// The whole request into out; false when it would exceed kMaxRequestBytes or the URL does not fit.
bool BuildRequest(const HttpUrl& url, const RequestSetting& setting, const std::string* rawQuery, std::string& out);
