#include "update/LoadingTips.h"

#include <cstdint>

#include "app/ConfigValue.h"
#include "app/LanguageConfig.h"
#include "script/ScriptHost.h"

namespace {

struct TipSource {
    const char* key;
    const char* table;     // under the root table
    const char* variable;
    const char* builtin;   // LanguageConfig key used when the script has none
};

// Tips of ConfigTable.LoadingModule (table "LoadingModule") and of AlertCnLanguage (table null).
constexpr TipSource kTips[] = {
    {"tips_defalut", "LoadingModule", "loading_tips_defalut", "NO_TIPS"},
    {"file_releasing", "LoadingModule", "loading_tips_1", "RELEASE_FILES"},
    {"deleay_enter", "LoadingModule", "loading_tips_2", nullptr},
    {"get_verson", "LoadingModule", "loading_tips_3", "CHECKING_VERSION"},
    {"file_uptateding", "LoadingModule", "loading_tips_4", "DOWNING_FILES"},
    {"update_to_latest", "LoadingModule", "loading_tips_5", "UPDATE_VERSION"},
    {"check_wifi", "LoadingModule", "loading_tips_6", "CHECK_WIFI"},
    {"tips_checking_diff", "LoadingModule", "loading_tips_checking_diff", "CHECKING_VERSION"},
    {"file_release", "LoadingModule", "file_release", "RELEASE_FILES"},
    {"checking_diff", "LoadingModule", "checking_diff", "CHECKING_VERSION"},
    {"get_config", "LoadingModule", "get_config", "CHECKING_VERSION"},
    {"get_version", "LoadingModule", "get_version", "CHECKING_VERSION"},
    {"get_version_diff", "LoadingModule", "get_version_diff", "CHECKING_VERSION"},
    {"file_full", "LoadingModule", "file_full", nullptr},
    {"down_fies", "LoadingModule", "down_fies", "DOWNING_FILES"},
    {"enter_game", "LoadingModule", "enter_game", "ENTER_GAME"},
    {"remind_update", "LoadingModule", "remind_update", "UPDATE_VERSION"},
    {"force_update", "LoadingModule", "force_update", "UPDATE_VERSION"},
    {"confirm", "LoadingModule", "confirm", nullptr},
    {"cancel", "LoadingModule", "cancel", nullptr},
    {"update_choose_recource", nullptr, "update_choose_recource", nullptr},
    {"just_update_resource", nullptr, "just_update_resource", nullptr},
    {"can_enter_game", nullptr, "can_enter_game", nullptr},
};

}  // namespace

void LoadingTips::Load(ScriptHost* host) {
    tips_.clear();
    for (const TipSource& tip : kTips) {
        std::string text = tip.builtin ? LanguageConfig::Shared().GetString(tip.builtin) : std::string();
        if (host) {
            if (tip.table) {
                config::ReadString(*host, {"ConfigTable", tip.table, tip.variable}, &text);
            } else {
                config::ReadString(*host, {"AlertCnLanguage", tip.variable}, &text);
            }
        }
        tips_[tip.key] = text;
    }
}

const std::string& LoadingTips::Get(const std::string& key) const {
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
    if (ReadInt(*host, {"ConfigTable", "Keys", "diff_list"}, &key)) settings.diff_list_key = static_cast<uint32_t>(key);
    config::ReadLocation(*host, {"PlatformTable", "common", "plat_url_device_static"}, 256, &settings.statistics_url);
    return settings;
}
