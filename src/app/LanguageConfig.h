#pragma once
// Built-in interface texts of the loading screen, available before any script runs.
#include <map>
#include <string>

class LanguageConfig {
public:
    static LanguageConfig& Shared();
    // The text for key, or an empty string.
    const std::string& GetString(const std::string& key) const;

private:
    LanguageConfig();
    std::map<std::string, std::string> texts_;
};
