#pragma once
// Every line the script host writes goes through here: into the client log,
// and to an optional observer that tests install.
#include <functional>
#include <string>

// Writes text (never a format) at level through CCLog.
void ScriptLogLine(int level, const char* text);
// For unit tests: sees every line ScriptLogLine writes. An empty function removes it.
void SetScriptLogObserver(std::function<void(int level, const std::string& text)> observer);
