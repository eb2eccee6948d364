#pragma once
// The client log writes a run of identical lines once, then "… repeated N times".
// Tests that count what was logged read the log back with the runs restored.
#include <map>
#include <string>
#include <vector>

// Lines "[time] category (Level): message" with every "… repeated N times" line
// replaced by N copies of the line before it of the same category.
inline std::vector<std::string> ExpandLogRepeats(const std::vector<std::string>& lines) {
    static const std::string kMark = "\xE2\x80\xA6 repeated ";
    std::vector<std::string> expanded;
    std::map<std::string, std::string> lastOfCategory;
    for (const std::string& line : lines) {
        const size_t open = line.find("] ");
        const size_t level = open == std::string::npos ? std::string::npos : line.find(" (", open);
        const size_t colon = level == std::string::npos ? std::string::npos : line.find("): ", level);
        if (colon == std::string::npos) {
            expanded.push_back(line);
            continue;
        }
        const std::string category = line.substr(open + 2, level - open - 2);
        const std::string message = line.substr(colon + 3);
        auto last = lastOfCategory.find(category);
        if (message.rfind(kMark, 0) == 0 && last != lastOfCategory.end()) {
            const unsigned long count = std::stoul(message.substr(kMark.size()));
            for (unsigned long i = 0; i < count; ++i) expanded.push_back(last->second);
            continue;
        }
        lastOfCategory[category] = line;
        expanded.push_back(line);
    }
    return expanded;
}
