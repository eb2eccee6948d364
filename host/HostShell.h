#pragma once
// The default answers of the app shell's static helper methods on Linux.
#include <string>

#include "eng/ShellBridge.h"

struct ShellSettings {
    std::string root;    // absolute resource root
    std::string cache;   // absolute cache directory
    std::string assets;  // application package folder; may be empty
    int screenWidth = 0, screenHeight = 0;
    double inches = 5;
    bool wifi = true;  // isWifiConnected
    double dpi = 160;  // getDPI
};

// Registers every default answer ("EngineHelper|..." and "PlatformHelper|...") on bridge.
void InstallDefaultShell(eng::HostShellBridge* bridge, const ShellSettings& settings);
