/*
 * Logs a fatal cause before passing it to the shell, which may end the run.
 */
#include "app/FatalError.h"

#include "device/ShellCall.h"
#include "diag/Log.h"

void ReportFatalError(const std::string& cause) {
    CCLog(1, "fatal: %s", cause.c_str());
    shell::CallVoid(shell::kEngineHelper, kFatalErrorMethod, kFatalErrorSignature, {cause});
}
