/*
 * Keeps a bare pointer to the current application control; whoever registers it must clear it with
 * Set(nullptr) before the object goes away.
 */
#include "app/AppControl.h"

namespace {
AppControl* g_control = nullptr;
}

AppControl* AppControl::Get() { return g_control; }

void AppControl::Set(AppControl* control) { g_control = control; }
