#pragma once
// The answers of the server's two dynamic endpoints, written as static files:
// the configuration script and the difference-name replies.
#include <string>
#include <utility>
#include <vector>

namespace respublish {

// Where the difference-name endpoint lives below the base URL.
inline const char kDiffNameEndpoint[] = "get_diff_name.php";
// The configuration script's file below the published folder.
inline const char kConfigScript[] = "mobile_config.php";

// "MobileTable = {...}" for a server at baseUrl, with settings overriding or
// adding keys (a whole number is written as a number, anything else as a string).
std::string ConfigScript(const std::string& baseUrl, int version,
                         const std::vector<std::pair<std::string, std::string>>& settings);
// The difference-list file name between remote and local (layout 1).
std::string DiffListName(int remote, int local);
// {"code":0,"msg":"<name>"}.
std::string DiffNameReply(const std::string& name);
// Where the reply for "file_diff=<remote>_<local>" is kept below the published folder.
std::string DiffNameReplyPath(int remote, int local);
// Whether key may be used as a MobileTable key (a plain identifier).
bool ValidSettingKey(const std::string& key);

}  // namespace respublish
