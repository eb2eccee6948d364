// Calls into the app shell, and the Linux host's registry of shell answers.
#include "eng/ShellBridge.h"

#include <atomic>
#include <charconv>

#include "eng/Recorder.h"

namespace eng {
namespace {

// A plain pointer to the current bridge. Nothing here deletes it, so whoever calls set must keep
// the object alive while others may still use it.
std::atomic<ShellBridge*> g_bridge{nullptr};

// std::to_chars ignores the locale and writes floating values in the shortest form that reads back
// the same, so 0.5f gives "0.5" and 1.0f gives "1".
template <typename Number>
std::string NumberText(Number value) {
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    // to_chars writes no terminating zero, so the length has to come from result.ptr.
    return std::string(buffer, result.ptr);
}

}  // namespace

std::string ShellValueText(const ShellValue& value) {
    struct Visitor {
        std::string operator()(const NullString&) const { return "null"; }
        std::string operator()(bool v) const { return v ? "true" : "false"; }
        std::string operator()(int32_t v) const { return NumberText(v); }
        std::string operator()(int64_t v) const { return NumberText(v); }
        // Formatted as a float, not widened first: 0.1f gives "0.1", where the same value as a
        // double would show many more digits.
        std::string operator()(float v) const { return NumberText(v); }
        std::string operator()(double v) const { return NumberText(v); }
        std::string operator()(const std::string& v) const { return v; }
    };
    return std::visit(Visitor{}, value);
}

// The acquire load pairs with the release store in set, so a thread that sees the pointer also
// sees the writes made before it was set.
ShellBridge* ShellBridge::get() {
    return g_bridge.load(std::memory_order_acquire);
}

void ShellBridge::set(ShellBridge* bridge) {
    g_bridge.store(bridge, std::memory_order_release);
}

std::string HostShellBridge::Key(const std::string& cls, const std::string& method, const std::string& sig) {
    return cls + "|" + method + "|" + sig;
}

// A second handler under the same key replaces the first. Keys must have the form Key builds, such
// as "A|b|()V", or CallStatic won't find them.
void HostShellBridge::Set(const std::string& key, Handler handler) {
    std::lock_guard<std::mutex> lock(mutex_);
    handlers_[key] = std::move(handler);
}

void HostShellBridge::Remove(const std::string& key) {
    std::lock_guard<std::mutex> lock(mutex_);
    handlers_.erase(key);
}

std::vector<HostShellBridge::Call> HostShellBridge::Calls() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_;
}

void HostShellBridge::ClearCalls() {
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.clear();
}

std::optional<ShellValue> HostShellBridge::CallStatic(const std::string& cls, const std::string& method,
                                                      const std::string& signature,
                                                      const std::vector<ShellValue>& args) {
    // An empty handler stored under the key counts as missing, just like an absent key.
    const std::string key = Key(cls, method, signature);
    Handler handler;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = handlers_.find(key);
        // Copied, so that a Set or Remove on another thread can't destroy the handler while it
        // runs.
        if (it != handlers_.end()) handler = it->second;
        calls_.push_back(Call{key, args, static_cast<bool>(handler)});
    }

    std::string details = cls + "." + method + signature;
    for (size_t i = 0; i < args.size(); ++i) {
        details += ' ';
        details += ShellValueText(args[i]);
    }
    if (!handler) {
        Record("shell", details + " -> missing");
        return std::nullopt;
    }
    // Handlers run outside the lock: they may call back into the bridge.
    ShellValue result = handler(args);
    // The character after the closing parenthesis of a signature is the return type, and V means
    // void: "(I)V" logs no result, "(I)Z" logs " -> true" or " -> false".
    const bool returnsVoid = !signature.empty() && signature.back() == 'V';
    if (!returnsVoid) details += " -> " + ShellValueText(result);
    // Written after the handler returns, so a nested call is recorded before its outer call, while
    // calls_ lists the outer one first.
    Record("shell", details);
    return result;
}

}  // namespace eng
