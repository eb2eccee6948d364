/*
 * Turns the decoded MobileTable values into a MobileConfig whose fields start at their defaults.
 * ReadText and ReadInt overwrite a field only when its key is present with a usable type, so one
 * bad key does not affect the others.
 */
#include "update/MobileConfig.h"

#include <cmath>

#include "diag/Log.h"

namespace {

using Values = std::map<std::string, ConfigChunkValue>;

void WrongType(const char* key) {
    CCLog(3, "GetGlobal Format Error![MobileTable.%s]", key);
}

void ReadText(const Values& values, const char* key, std::string* out) {
    auto found = values.find(key);
    // An absent key is normal and passes silently; only a wrong type is logged.
    if (found == values.end()) return;
    if (found->second.type != ConfigChunkValue::Type::kString) return WrongType(key);
    *out = found->second.text;
}

// Integers are script numbers; a fraction is cut toward zero, and a number no
// int can hold is a wrong type.
void ReadInt(const Values& values, const char* key, int* out) {
    auto found = values.find(key);
    if (found == values.end()) return;
    const ConfigChunkValue& value = found->second;
    // The bounds are exclusive and one beyond the int range because the cast truncates:
    // 2147483647.9 still fits as 2147483647, and -2147483648.5 as -2147483648. NaN needs the
    // isfinite test, since it fails both comparisons; casting it or an out-of-range number would
    // be undefined.
    if (value.type != ConfigChunkValue::Type::kNumber || !std::isfinite(value.number) ||
        value.number >= 2147483648.0 || value.number <= -2147483649.0) {
        return WrongType(key);
    }
    *out = static_cast<int>(value.number);
}

}  // namespace

MobileConfig ReadMobileConfig(const Values& values) {
    MobileConfig config;
    ReadText(values, "res_root", &config.res_root);
    // Logged after the read, so an empty text here means that the key was missing, empty or of the
    // wrong type.
    CCLog(4, "resl_url  %s", config.res_root.c_str());
    ReadText(values, "error_url", &config.error_url);
    ReadText(values, "update_cgi_url", &config.update_cgi_url);
    CCLog(4, "update_cgi_url  %s", config.update_cgi_url.c_str());
    ReadInt(values, "open_yunce", &config.open_yunce);
    ReadText(values, "diff_cgi", &config.diff_cgi);
    CCLog(4, "diff_cgi  %s", config.diff_cgi.c_str());
    ReadText(values, "android_update_url", &config.android_update_url);
    ReadInt(values, "android_is_violence", &config.android_is_violence);
    ReadInt(values, "android_is_tip", &config.android_is_tip);
    ReadText(values, "upLoad_clientLog_rul", &config.upLoad_clientLog_rul);
    ReadInt(values, "upload_loadingfail_clientLog_flag", &config.upload_loadingfail_clientLog_flag);
    ReadInt(values, "cdn_rewrite", &config.cdn_rewrite);
    ReadText(values, "plat_url", &config.plat_url);
    ReadInt(values, "login_mode", &config.login_mode);
    return config;
}
