#pragma once
// The texts and switches of the update flow, read from the script configuration:
// tips from ConfigTable.LoadingModule (three from AlertCnLanguage), settings
// from PlatformTable.common. A missing value keeps its default; a tip without a
// script text falls back to the built-in text of the loading screen, if any.
#include <cstdint>
#include <map>
#include <string>

class ScriptHost;

struct LoadingSettings {
    int loading_mode = 0;
    int wifi_tips_open = 1;
    int close_vesion_force_mode = 0;
    int diff_list_version = 0;  // 2 selects the second difference-list layout
    int tips_mode = 0;          // 1 enters the game without waiting for the player
    uint32_t diff_list_key = 0x4B7A1D39;  // ConfigTable.Keys.diff_list
    std::string statistics_url;           // PlatformTable.common.plat_url_device_static
};

class LoadingTips {
public:
    // Fills every tip from host (null: built-in texts only).
    void Load(ScriptHost* host);
    // The text of a tip key; empty when unknown.
    const std::string& Get(const std::string& key) const;

private:
    std::map<std::string, std::string> tips_;
};

// Reads the settings from host; null leaves the defaults.
LoadingSettings ReadLoadingSettings(ScriptHost* host);
