#pragma once
// The engine's own error lines ("eng::TextureCache: cannot read X"): always on
// stderr, and also handed to a hook the game installs, so they reach its log.
#include <functional>
#include <string>

namespace eng {

// Writes "<text>\n" to stderr, then hands text to the hook (if any). Any thread.
void LogError(const std::string& text);
void LogErrorf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Replaces the hook; an empty function removes it.
void SetErrorLogHook(std::function<void(const std::string& text)> hook);

}  // namespace eng
