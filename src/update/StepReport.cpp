/*
 * Builds one GET request for a step, adds the device's id and model, and hands it to the shared
 * HTTP client. No callback is set and nothing is returned, so callers cannot tell whether it
 * arrived.
 */
#include "update/StepReport.h"

#include "device/DeviceLayer.h"
#include "eng/HttpClient.h"

namespace StepReport {

void Send(const std::string& url, const std::string& ditchName, const std::string& step) {
    if (url.empty()) return;
    eng::HttpRequest* request = eng::HttpRequest::create();
    request->url = url;
    request->method = eng::HttpRequest::Method::Get;
    request->fields["ditch_name"] = ditchName;
    request->fields["client_uid"] = DeviceLayer::getDeviceId();
    request->fields["client_type"] = DeviceLayer::getDeviceModel();
    request->fields["ac"] = step;
    eng::HttpClient::getInstance()->send(request);
}

}  // namespace StepReport
