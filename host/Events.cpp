#include "Events.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/NativeEntry.h"

namespace {

bool ParseInt(const std::string& text, long min, long* value) {
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(text.c_str(), &end, 10);
    if (*end != '\0' || errno != 0 || v < min || v > 0x7FFFFFFF) return false;
    *value = v;
    return true;
}

// The line without its trailing comment: a blank then '#', outside double quotes.
std::string WithoutComment(const std::string& line) {
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '"') quoted = !quoted;
        if (!quoted && line[i] == '#' && i > 0 && (line[i - 1] == ' ' || line[i - 1] == '\t')) return line.substr(0, i);
    }
    return line;
}

// Parses one non-blank, non-comment line; false with *why on a malformed one.
bool ParseLine(const std::string& line, HostEvent* event, std::string* why) {
    std::istringstream in(WithoutComment(line));
    std::vector<std::string> words;
    for (std::string word; in >> word;) words.push_back(word);
    std::string frameText = words[0];
    if (frameText.rfind("start+", 0) == 0) {
        event->afterStart = true;
        frameText.erase(0, 6);
    }
    long frame = 0;
    if (!ParseInt(frameText, 1, &frame)) {
        *why = "frame '" + words[0] + "' is not a positive number or start+N";
        return false;
    }
    event->frame = static_cast<unsigned>(frame);
    if (words.size() < 2) {
        *why = "missing event after the frame";
        return false;
    }
    const std::string& name = words[1];
    size_t expected = 2;
    if (name == "pause") {
        event->kind = HostEvent::Kind::Pause;
    } else if (name == "resume") {
        event->kind = HostEvent::Kind::Resume;
    } else if (name == "memory-warning") {
        event->kind = HostEvent::Kind::MemoryWarning;
    } else if (name == "key") {
        long code = 0;
        if (words.size() < 3 || !ParseInt(words[2], 0, &code)) {
            *why = "key needs a non-negative key code";
            return false;
        }
        event->kind = HostEvent::Kind::Key;
        event->keyCode = static_cast<int>(code);
        expected = 3;
    } else {
        *why = "unknown event '" + name + "' (pause, resume, key <code>, memory-warning)";
        return false;
    }
    if (words.size() != expected) {
        *why = "unexpected text after '" + name + "'";
        return false;
    }
    return true;
}

}  // namespace

bool LoadEvents(const std::string& path, std::vector<HostEvent>* events, std::string* error) {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
        *error = "events " + path + ": is a folder, not a file";
        return false;
    }
    std::ifstream file(path);
    if (!file) {
        *error = "events " + path + ": cannot be read";
        return false;
    }
    std::string line;
    for (unsigned number = 1; std::getline(file, line); ++number) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#') continue;
        HostEvent event;
        std::string why;
        if (!ParseLine(line, &event, &why)) {
            *error = "events " + path + ":" + std::to_string(number) + ": " + why;
            return false;
        }
        events->push_back(event);
    }
    return true;
}

void DeliverEvent(const HostEvent& event) {
    switch (event.kind) {
        case HostEvent::Kind::Pause: nativeOnPause(); break;
        case HostEvent::Kind::Resume: nativeOnResume(); break;
        case HostEvent::Kind::Key: nativeKeyDown(event.keyCode); break;
        case HostEvent::Kind::MemoryWarning: nativeMemoryWarning(); break;
    }
}
