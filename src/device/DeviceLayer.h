#pragma once
// Static device queries answered by the app shell's general helper. Text
// queries write into their own 100-byte slot (longer answers are cut) and
// return it, so an answer stays valid until the same query runs again.
#include <cstdint>

#include "eng/Geometry.h"

class DeviceLayer {
public:
    static constexpr int kSlotSize = 100;

    static const char* getDeviceId();
    static const char* getOpenUuid() { return getDeviceId(); }
    // Maker and model.
    static const char* getDeviceModel();
    static const char* getMacAddress();
    // The system version text.
    static const char* getDeviceSystemInfo();

    // Answers other platforms give; fixed on this one.
    static const char* getMacAddress2() { return "Android"; }
    static const char* getIdfa() { return "android"; }
    static const char* isJailbroken() { return "android"; }
    static const char* getSSID() { return "android"; }
    static const char* getBSSID() { return "android"; }
    static const char* getDeviceName() { return "android"; }
    static const char* getAppVersion() { return "1.0.0.0"; }
    // Whether the first-open attribution report is due; never on this platform.
    static bool shouldSendConfirm() { return false; }

    // Screen size in pixels, the larger value as width; 0 x 0 when the shell cannot say.
    static eng::Size getScreenSize();
    // Screen diagonal in inches; 0 on failure.
    static float getScreenInch();

    // Native heap bytes allocated; 0 on failure.
    static int64_t getHeapAllocateSize();
    // Bytes of memory available; 0 on failure.
    static int64_t get_memory_vail();
};
