/*
 * Holds a fixed table from key to text, filled once when the shared object is first asked for and
 * only read after that.
 */
#include "app/LanguageConfig.h"

LanguageConfig& LanguageConfig::Shared() {
    static LanguageConfig config;
    return config;
}

LanguageConfig::LanguageConfig()
    : texts_{
          {"CHECK_WIFI", "文件下载失败，请检查网络 错误码"},
          {"CURRENT_LOAING_PROCCESS", "当前更新进度"},
          {"DOWM_SPEED", "下载速度"},
          {"TOTAL_PROCCESS", "总进度"},
          {"NO_TIPS", "飞速下载中..."},
          {"UPDATE_VERSION", "请更新到最新版本"},
          {"DOWNING_FILES", "正在下载最新文件..."},
          {"RELEASE_FILES", "正在释放文件..."},
          {"ENTER_GAME", "进入游戏中..."},
          {"CHECKING_VERSION", "检查最新版本..."},
      } {}

const std::string& LanguageConfig::GetString(const std::string& key) const {
    // Static because the function returns a reference, and a plain local string would be gone by
    // then.
    static const std::string empty;
    auto it = texts_.find(key);
    return it == texts_.end() ? empty : it->second;
}
