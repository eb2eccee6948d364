#pragma once
// The values of the remote configuration table MobileTable that the client
// reads. The table comes from the server, so each key is taken only with the
// type it must have: a key of another type is logged and keeps its default.
#include <map>
#include <string>

#include "script/ConfigChunk.h"

struct MobileConfig {
    std::string res_root;              // resource server root
    std::string error_url;             // error reports
    std::string update_cgi_url;        // answers the difference-list name
    int open_yunce = 0;                // 1: open the platform's extra service
    std::string diff_cgi;              // root of version lists and difference lists
    std::string android_update_url;    // where a new application package is
    int android_is_violence = 0;       // non-zero: a new application is mandatory
    int android_is_tip = 0;            // non-zero: offer a new application
    std::string upLoad_clientLog_rul;  // log upload
    int upload_loadingfail_clientLog_flag = 0;  // 1: keep the client log when loading fails
    int cdn_rewrite = 0;               // 1: resources under a per-version directory
    std::string plat_url;              // game token endpoint
    int login_mode = 0;
};

// Reads the keys in the order the flow uses them, logging "resl_url  %s",
// "update_cgi_url  %s" and "diff_cgi  %s" on the way.
MobileConfig ReadMobileConfig(const std::map<std::string, ConfigChunkValue>& values);
