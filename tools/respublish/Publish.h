#pragma once
// One publishing run: content folder + published folder -> the next version.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace respublish {

struct PublishOptions {
    std::string content;    // the virtual tree to publish
    std::string published;  // everything published so far; the server's document root
    std::string baseUrl = "@BASE_URL@";  // the server as the client reaches it
    uint32_t diffKey = 0x4B7A1D39;
    std::vector<std::pair<std::string, int>> priorities;          // virtual path prefix -> priority
    std::vector<std::pair<std::string, std::string>> settings;  // MobileTable key -> value
    std::string packageDir;  // empty: no application package
};

enum ExitCode { kOk = 0, kBad = 1, kUsage = 2 };

// Publishes the content as the next version, or only refreshes the
// configuration script when nothing changed. Prints what it did on stdout and
// every failure on stderr; returns the exit code.
int Publish(const PublishOptions& options);

}  // namespace respublish
