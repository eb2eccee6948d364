#include "device/PlatFormAdapter.h"

#include <string>

#include "device/ShellCall.h"

namespace {
PlatFormAdapter* g_adapter = nullptr;
}

PlatFormAdapter* PlatFormAdapter::sharedInstance() {
    if (!g_adapter) g_adapter = new PlatFormAdapter();
    return g_adapter;
}

void PlatFormAdapter::Free() {
    delete g_adapter;
    g_adapter = nullptr;
}

void PlatFormAdapter::playAnimation() {
    shell::CallVoid(shell::kPlatformHelper, "playAnimation", shell::kSigVoid);
}

void PlatFormAdapter::Logout() {
    shell::CallVoid(shell::kPlatformHelper, "logout", "(Ljava/lang/String;)V", {std::string()});
}
