/*
 * Composes the texts and names the server hands out: the Lua configuration script and the names
 * and replies for difference lists. The functions only build strings; Publish writes them to disk.
 */
#include "ServerAnswers.h"

#include <cctype>
#include <cstdlib>
#include <map>

namespace respublish {
namespace {

// Quotes and backslashes get a backslash in front, so a"b is written as "a\"b". Bytes from 0x80 up
// pass unchanged.
std::string LuaString(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c < 0x20 || c == 0x7F) {
            out += "\\" + std::to_string(int(c));
        } else {
            out += char(c);
        }
    }
    return out + "\"";
}

bool WholeNumber(const std::string& text) {
    size_t i = (!text.empty() && text[0] == '-') ? 1 : 0;
    if (i == text.size() || text.size() - i > 9) return false;
    for (; i < text.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
    return true;
}

}  // namespace

// ConfigScript writes keys without quotes and does not check them itself, so a key has to pass
// here first.
bool ValidSettingKey(const std::string& key) {
    if (key.empty() || std::isdigit(static_cast<unsigned char>(key[0]))) return false;
    for (unsigned char c : key)
        if (!std::isalnum(c) && c != '_') return false;
    return true;
}

std::string ConfigScript(const std::string& baseUrl, int version,
                         const std::vector<std::pair<std::string, std::string>>& settings) {
    std::string base = baseUrl;
    // One trailing slash is dropped, so the joins below do not double it.
    if (!base.empty() && base.back() == '/') base.pop_back();
    // Key order as the client reads them; values are strings unless numeric.
    std::vector<std::pair<std::string, std::string>> keys = {
        {"res_root", base + "/"},
        {"error_url", ""},
        {"update_cgi_url", base + "/" + kDiffNameEndpoint},
        {"open_yunce", "0"},
        {"diff_cgi", base},
        {"android_update_url", ""},
        {"android_is_violence", "0"},
        {"android_is_tip", "0"},
        {"upLoad_clientLog_rul", ""},
        {"upload_loadingfail_clientLog_flag", "0"},
        {"cdn_rewrite", "0"},
    };
    for (const auto& [key, value] : settings) {
        bool replaced = false;
        // A setting replaces the default in its place, and a new key goes to the end. The search
        // covers added keys too, so the later of two settings with one key wins.
        for (auto& entry : keys)
            if (entry.first == key) entry.second = value, replaced = true;
        if (!replaced) keys.emplace_back(key, value);
    }
    std::string text = "-- The resource server's configuration, version " + std::to_string(version) + ".\n";
    text += "MobileTable = {\n";
    for (const auto& [key, value] : keys)
        text += "    " + key + " = " + (WholeNumber(value) ? value : LuaString(value)) + ",\n";
    return text + "}\n";
}

// The newer version comes first: remote 5 and local 3 give 5_3.zip. WriteDiffLists cuts off the
// last four characters, so the extension must keep that length.
std::string DiffListName(int remote, int local) { return std::to_string(remote) + "_" + std::to_string(local) + ".zip"; }

// The name is inserted without escaping, which suits the digits, underscore and dot that
// DiffListName produces.
std::string DiffNameReply(const std::string& name) { return "{\"code\":0,\"msg\":\"" + name + "\"}"; }

std::string DiffNameReplyPath(int remote, int local) {
    return "/diffname/" + std::to_string(remote) + "_" + std::to_string(local);
}

}  // namespace respublish
