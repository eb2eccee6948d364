/*
 * Forwards each device query to a static helper method of the shell and adapts the answer. Text
 * answers pass through AskIntoSlot, which copies them into static storage so that a plain C string
 * can be returned without the caller freeing it. Numbers are returned directly and nothing is
 * cached, so every call asks the shell again. The slots have no lock, so the same text query must
 * not run on two threads at once.
 */
#include "device/DeviceLayer.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "device/ShellCall.h"

namespace {

enum Slot { kId, kModel, kMac, kSystem, kSlotCount };
char g_slots[kSlotCount][DeviceLayer::kSlotSize];

const char* AskIntoSlot(Slot slot, const char* method) {
    const std::string answer = shell::CallString(shell::kEngineHelper, method);
    // One byte is kept for the terminator: a 120-byte answer is cut to 99 bytes and index 99 gets
    // the zero. A failed call gives an empty string, never null.
    const size_t length = std::min(answer.size(), static_cast<size_t>(DeviceLayer::kSlotSize - 1));
    std::memcpy(g_slots[slot], answer.data(), length);
    g_slots[slot][length] = '\0';
    return g_slots[slot];
}

}  // namespace

const char* DeviceLayer::getDeviceId() {
    return AskIntoSlot(kId, "getDeviceId");
}

const char* DeviceLayer::getDeviceModel() {
    return AskIntoSlot(kModel, "getDeviceModelWithManu");
}

const char* DeviceLayer::getMacAddress() {
    return AskIntoSlot(kMac, "getMacAddress");
}

const char* DeviceLayer::getDeviceSystemInfo() {
    return AskIntoSlot(kSystem, "getAndroidVersion");
}

eng::Size DeviceLayer::getScreenSize() {
    const float w = shell::CallFloat(shell::kEngineHelper, "getScreenWidth");
    const float h = shell::CallFloat(shell::kEngineHelper, "getScreenHeight");
    // Sorting makes the result independent of rotation: 1080 x 1920 and 1920 x 1080 both give 1920
    // x 1080.
    return eng::Size{std::max(w, h), std::min(w, h)};
}

float DeviceLayer::getScreenInch() {
    return shell::CallFloat(shell::kEngineHelper, "getScreenInches");
}

int64_t DeviceLayer::getHeapAllocateSize() {
    return shell::CallLong(shell::kEngineHelper, "getNativeHeapAllocateSize");
}

int64_t DeviceLayer::get_memory_vail() {
    return shell::CallLong(shell::kEngineHelper, "getVailMemory");
}
