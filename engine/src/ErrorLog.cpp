/*
 * Writes errors to stderr and then to one process-wide hook. A single mutex covers both replacing
 * and calling the hook, so a hook must not log or set a hook itself.
 */
#include "eng/ErrorLog.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace eng {
namespace {

std::mutex& HookMutex() {
    static std::mutex mutex;
    return mutex;
}

std::function<void(const std::string&)>& Hook() {
    static std::function<void(const std::string&)> hook;
    return hook;
}

}  // namespace

void LogError(const std::string& text) {
    std::fprintf(stderr, "%s\n", text.c_str());
    std::lock_guard<std::mutex> lock(HookMutex());
    if (Hook()) Hook()(text);
}

void LogErrorf(const char* format, ...) {
    // Longer messages are cut to 2047 bytes plus the terminator.
    char text[2048];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    LogError(text);
}

void SetErrorLogHook(std::function<void(const std::string& text)> hook) {
    std::lock_guard<std::mutex> lock(HookMutex());
    Hook() = std::move(hook);
}

}  // namespace eng
