/*
 * Passes platform requests on to the shell's static methods and keeps a list of the update offers
 * made. The shell calls hold no state here; the list lives in the single heap instance and
 * disappears with it. Results of the void calls are ignored, so a failed call goes unnoticed by
 * the caller.
 */
#include "device/PlatFormAdapter.h"

#include <string>

#include "device/ShellCall.h"
#include "diag/Log.h"
#include "eng/Recorder.h"

namespace {
PlatFormAdapter* g_adapter = nullptr;
}

PlatFormAdapter* PlatFormAdapter::sharedInstance() {
    if (!g_adapter) g_adapter = new PlatFormAdapter();
    return g_adapter;
}

// The dialog list dies with the adapter, so a reference from UpdateDialogs() must not be kept
// across this call.
void PlatFormAdapter::Free() {
    delete g_adapter;
    g_adapter = nullptr;
}

void PlatFormAdapter::playAnimation() {
    shell::CallVoid(shell::kPlatformHelper, "playAnimation", shell::kSigVoid);
}

void PlatFormAdapter::Logout() {
    // The signature declares one String parameter, so the argument list must hold exactly one
    // text, even an empty one.
    shell::CallVoid(shell::kPlatformHelper, "logout", "(Ljava/lang/String;)V", {std::string()});
}

void PlatFormAdapter::OpenYunce() {
    shell::CallVoid(shell::kPlatformHelper, "openYunce", shell::kSigVoid);
}

std::string PlatFormAdapter::getChannelId() {
    return shell::CallString(shell::kPlatformHelper, "getChannelId");
}

std::string PlatFormAdapter::getPlatformAppId() {
    return shell::CallString(shell::kPlatformHelper, "getPlatformAppId");
}

void PlatFormAdapter::ShowUpdateDialog(const UpdateDialog& dialog) {
    dialogs_.push_back(dialog);
    const std::string details = std::string(dialog.forced ? "forced" : "update") + " tips[" + dialog.tips +
                                "] confirm[" + dialog.confirm + "] cancel[" + dialog.cancel + "] url[" +
                                dialog.url + "]";
    // The text goes through %s because tips or titles may contain percent signs.
    CCLog(4, "PlatFormAdapter update dialog %s", details.c_str());
    eng::Record("dialog", details);
}
