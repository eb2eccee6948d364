#pragma once
// The device's system version text and the resource memory budget the
// configuration scripts give it (DeviceInfo).
#include <string>

class CCDeviceConfig {
public:
    static constexpr int kDefaultResMem = 60;

    static CCDeviceConfig& Shared();
    // Asks the shell for the system version and reads the budget:
    // DeviceInfo[<version>].ResMem if non-zero, else DeviceInfo.ANDROID.ResMem
    // if non-zero, else 60.
    void Load();
    const std::string& GetSystemVersion() const { return systemVersion_; }
    // The delayed-release memory budget of the sprite resource manager.
    int GetResUpdateMem() const { return resMem_; }

private:
    std::string systemVersion_;
    int resMem_ = kDefaultResMem;
};
