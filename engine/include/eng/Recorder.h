#pragma once
// One sink for the outside-world calls the stand-in records (shell helpers,
// message boxes, sound, HTTP requests), so a host can write them out.
#include <functional>
#include <string>

namespace eng {

// kind: "shell", "messagebox", "sound", "http". Thread-safe; no-op without a sink.
void Record(const std::string& kind, const std::string& details);
void SetRecordSink(std::function<void(const std::string& kind, const std::string& details)> sink);

}  // namespace eng
