/*
 * Gathers device and configuration values into form fields and hands them to the engine's HTTP
 * client. The public senders differ in address, method and fields but all end in Send, which drops
 * a report that has no address. The fields are collected before Send is entered, so the device
 * queries run even when nothing goes out. The first-open report also carries a signature over its
 * other fields.
 */
#include "app/AppReports.h"

#include <cstdio>
#include <string>

#include "app/CCLuaConfig.h"
#include "app/ClientApp.h"
#include "device/DeviceLayer.h"
#include "diag/Log.h"
#include "eng/HttpClient.h"
#include "http/Endpoints.h"
#include "util/Md5.h"

namespace AppReports {
namespace {

constexpr size_t kMemoryReportBuffer = 1024;

// Takes the fields by value so that a caller's temporary map can be moved into the request without
// copying the strings.
void Send(const std::string& url, eng::HttpRequest::Method method,
          std::map<std::string, std::string> fields) {
    // An empty address is never sent; checked here so no client thread starts for it.
    if (url.empty()) return;
    eng::HttpRequest* request = eng::HttpRequest::create();
    request->url = url;
    request->method = method;
    request->fields = std::move(fields);
    eng::HttpClient::getInstance()->send(request);
}

}  // namespace

void SendLaunchReport() {
    const CCLuaConfig& config = CCLuaConfig::Shared();
    Send(config.deviceReportUrl, eng::HttpRequest::Method::Get,
         {
             {"ditch_name", config.ditchName},
             {"client_uid", DeviceLayer::getDeviceId()},
             {"client_type", DeviceLayer::getDeviceModel()},
             {"ac", "init_loading"},
             {"system_type", std::to_string(kTargetPlatform)},
         });
}

void SendMemoryWarningReport() {
    const std::string model = DeviceLayer::getDeviceModel();
    const std::string system = DeviceLayer::getDeviceSystemInfo();
    const std::string id = DeviceLayer::getDeviceId();
    const std::string mac = DeviceLayer::getMacAddress();
    // The shift divides by 1,048,576 and drops the fraction, so 157,286,400 is reported as 150;
    // the cast matches the %lld in the format.
    const long long heapMb = static_cast<long long>(DeviceLayer::getHeapAllocateSize() >> 20);
    const long long availMb = static_cast<long long>(DeviceLayer::get_memory_vail() >> 20);
    char text[kMemoryReportBuffer];
    // snprintf cuts the text at 1023 characters plus the terminator. The two figures come last, so
    // overlong device strings would push them out first.
    std::snprintf(text, sizeof(text), "[memory warning] [%s] [%s] [%s] [%s] %lld %lld", model.c_str(),
                  system.c_str(), id.c_str(), mac.c_str(), heapMb, availMb);
    Send(LogConfig::g_error_http_url, eng::HttpRequest::Method::Post, {{"error_msg", text}});
}

// The map and the signed text are two separate lists of the same fields: one added to the map
// alone would be sent without being covered by the signature. Here client_type is a fixed word,
// while the launch report puts the device model under that key.
std::map<std::string, std::string> FirstOpenFields(const std::string& channel, const std::string& appKey) {
    std::map<std::string, std::string> fields{
        {"ditch_name", channel},
        {"ac", "first_open"},
        {"mac", DeviceLayer::getMacAddress2()},
        {"idfa", DeviceLayer::getIdfa()},
        {"ssid", DeviceLayer::getSSID()},
        {"bssid", DeviceLayer::getBSSID()},
        {"openudid", DeviceLayer::getOpenUuid()},
        {"client_type", "android"},
        {"device_name", DeviceLayer::getDeviceName()},
        {"jail_broken", DeviceLayer::isJailbroken()},
    };
    // Keys in alphabetical order, values unescaped, the app key right after.
    const std::string signed_text =
        "ac=first_open&bssid=" + fields["bssid"] + "&client_type=" + fields["client_type"] +
        "&device_name=" + fields["device_name"] + "&ditch_name=" + channel + "&idfa=" + fields["idfa"] +
        "&jail_broken=" + fields["jail_broken"] + "&mac=" + fields["mac"] +
        "&openudid=" + fields["openudid"] + "&ssid=" + fields["ssid"] + appKey;
    // Added last, because the signature cannot be part of the text it is computed from.
    fields["sign"] = Md5HexUpperWithNul(signed_text);
    return fields;
}

void SendFirstOpenReport(const std::string& channel, const std::string& appKey) {
    // Checked before the fields are built, so without a key neither the device queries nor the
    // signing take place.
    if (appKey.empty()) {
        CCLog(3, "first open report skipped: no app key");
        return;
    }
    Send(AttributionAddress(GetBackendEndpoints()), eng::HttpRequest::Method::Get,
         FirstOpenFields(channel, appKey));
}

}  // namespace AppReports
