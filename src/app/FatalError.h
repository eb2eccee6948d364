#pragma once
// A start that cannot go on: the scripts could not be loaded, or the version
// update reached its final failure. The cause is logged at level 1 and handed to
// the shell, which shows its own dialog on a phone (or ends the run on Linux).
#include <string>

// The shell-bridge method that receives the cause.
inline constexpr const char* kFatalErrorMethod = "onFatalError";
inline constexpr const char* kFatalErrorSignature = "(Ljava/lang/String;)V";

// Logs "fatal: <cause>" at level 1 and calls EngineHelper.onFatalError(cause).
void ReportFatalError(const std::string& cause);
