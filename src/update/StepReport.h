#pragma once
// The update flow's step reports: fire-and-forget GET requests to the
// statistics endpoint; the answer is not read.
#include <string>

namespace StepReport {

// GET url with "ditch_name", "client_uid" (device id), "client_type" (device
// model) and "ac" = step. Nothing is sent to an empty address.
void Send(const std::string& url, const std::string& ditchName, const std::string& step);

}  // namespace StepReport
