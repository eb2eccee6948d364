// The one sink for recorded outside-world calls.
#include "eng/Recorder.h"

#include <memory>
#include <mutex>

namespace eng {
namespace {

using Sink = std::function<void(const std::string&, const std::string&)>;

std::mutex& SinkMutex() {
    static std::mutex* mutex = new std::mutex;
    return *mutex;
}

std::shared_ptr<Sink>& SinkSlot() {
    static std::shared_ptr<Sink>* slot = new std::shared_ptr<Sink>;
    return *slot;
}

}  // namespace

void Record(const std::string& kind, const std::string& details) {
    std::shared_ptr<Sink> sink;
    {
        std::lock_guard<std::mutex> lock(SinkMutex());
        sink = SinkSlot();
    }
    // Called outside the lock so a sink may record or replace itself.
    if (sink && *sink) (*sink)(kind, details);
}

void SetRecordSink(std::function<void(const std::string& kind, const std::string& details)> sink) {
    auto next = sink ? std::make_shared<Sink>(std::move(sink)) : nullptr;
    std::lock_guard<std::mutex> lock(SinkMutex());
    SinkSlot() = std::move(next);
}

}  // namespace eng
