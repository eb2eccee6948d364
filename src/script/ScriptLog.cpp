/*
 * Sends each line to the client log first and then to one replaceable observer, which is empty
 * until a caller installs it.
 */
#include "script/ScriptLog.h"

#include "diag/Log.h"

namespace {
std::function<void(int, const std::string&)>& Observer() {
    static std::function<void(int, const std::string&)> observer;
    return observer;
}
}  // namespace

void ScriptLogLine(int level, const char* text) {
    CCLog(level, "%s", text);
    if (Observer()) Observer()(level, text);
}

void SetScriptLogObserver(std::function<void(int level, const std::string& text)> observer) {
    Observer() = std::move(observer);
}
