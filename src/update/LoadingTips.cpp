/*
 * Collects the texts and switches of the update flow from the script tables. Load rebuilds the tip
 * map, laying a script text over the built-in one, and Get answers from that map until the next
 * Load. ReadLoadingSettings is independent of the map and returns its values in a fresh struct.
 */
#include "update/LoadingTips.h"

#include <cstdint>

#include "app/ConfigValue.h"
#include "app/LanguageConfig.h"
#include "script/ScriptHost.h"

namespace {

struct TipSource {
    const char* key;
    const char* variable;  // in ConfigTable.LoadingModule
    const char* builtin;   // LanguageConfig key used when the script has none
};

// The first column is what Get looks up and the second is what the script defines, so the
// spellings must stay as they are. Changing one side alone makes Get return an empty text or loses
// the script's value.
constexpr TipSource kLoadingModuleTips[] = {
    {"tips_defalut", "loading_tips_defalut", "NO_TIPS"},
    {"file_releasing", "loading_tips_1", "RELEASE_FILES"},
    {"deleay_enter", "loading_tips_2", nullptr},
    {"get_verson", "loading_tips_3", "CHECKING_VERSION"},
    {"file_uptateding", "loading_tips_4", "DOWNING_FILES"},
    {"update_to_latest", "loading_tips_5", "UPDATE_VERSION"},
    {"check_wifi", "loading_tips_6", "CHECK_WIFI"},
    {"tips_checking_diff", "loading_tips_checking_diff", "CHECKING_VERSION"},
    {"file_release", "file_release", "RELEASE_FILES"},
    {"checking_diff", "checking_diff", "CHECKING_VERSION"},
    {"get_config", "get_config", "CHECKING_VERSION"},
    {"get_version", "get_version", "CHECKING_VERSION"},
    {"get_version_diff", "get_version_diff", "CHECKING_VERSION"},
    {"file_full", "file_full", nullptr},
    {"down_fies", "down_fies", "DOWNING_FILES"},
    {"enter_game", "enter_game", "ENTER_GAME"},
    {"remind_update", "remind_update", "UPDATE_VERSION"},
    {"force_update", "force_update", "UPDATE_VERSION"},
    {"confirm", "confirm", nullptr},
    {"cancel", "cancel", nullptr},
};

// Tips of AlertCnLanguage, under their own names; they have no built-in text.
constexpr const char* kAlertTips[] = {"update_choose_recource", "just_update_resource", "can_enter_game"};

}  // namespace

// Every listed key gets an entry even when no text was found, so an empty result from Get can mean
// a known tip without text as well as an unknown key.
void LoadingTips::Load(ScriptHost* host) {
    tips_.clear();
    for (const TipSource& tip : kLoadingModuleTips) {
        // The fallback goes in first because ReadString leaves the text alone when the script has
        // no value.
        std::string text = tip.builtin ? LanguageConfig::Shared().GetString(tip.builtin) : std::string();
        if (host) config::ReadString(*host, {"ConfigTable", "LoadingModule", tip.variable}, &text);
        tips_[tip.key] = text;
    }
    for (const char* key : kAlertTips) {
        std::string text;
        if (host) config::ReadString(*host, {"AlertCnLanguage", key}, &text);
        tips_[key] = text;
    }
}

// The reference points into the map, so one to a stored tip must not be kept across a Load, which
// clears the map.
const std::string& LoadingTips::Get(const std::string& key) const {
    // Static, so that the reference returned for an unknown key outlives the call.
    static const std::string kEmpty;
    auto found = tips_.find(key);
    return found == tips_.end() ? kEmpty : found->second;
}

LoadingSettings ReadLoadingSettings(ScriptHost* host) {
    LoadingSettings settings;
    if (!host) return settings;
    using config::ReadInt;
    ReadInt(*host, {"PlatformTable", "common", "loading_mode"}, &settings.loading_mode);
    ReadInt(*host, {"PlatformTable", "common", "wifi_tips_open"}, &settings.wifi_tips_open);
    ReadInt(*host, {"PlatformTable", "common", "close_vesion_force_mode"}, &settings.close_vesion_force_mode);
    ReadInt(*host, {"PlatformTable", "common", "diff_list_version"}, &settings.diff_list_version);
    ReadInt(*host, {"PlatformTable", "common", "tips_mode"}, &settings.tips_mode);
    // The key is a 32-bit pattern; a script number above 2^31 arrives wrapped, which keeps the bits.
    int key = static_cast<int>(settings.diff_list_key);
    // Stored only on a successful read. The cast back restores the pattern: a key that arrived as
    // -1 becomes 0xFFFFFFFF.
    if (ReadInt(*host, {"ConfigTable", "Keys", "diff_list"}, &key)) settings.diff_list_key = static_cast<uint32_t>(key);
    config::ReadLocation(*host, {"PlatformTable", "common", "plat_url_device_static"}, 256, &settings.statistics_url);
    return settings;
}
