#pragma once
// Shell events to deliver at given frames, read from an events file.
#include <string>
#include <vector>

struct HostEvent {
    enum class Kind { Pause, Resume, Key, MemoryWarning };
    unsigned frame = 0;  // delivered before this 1-based rendered frame
    Kind kind = Kind::Pause;
    int keyCode = 0;     // Key only
};

// One event per line: "<frame> pause|resume|key <code>|memory-warning"; blank and
// '#' lines are skipped. Events come back in file order. On failure *error reads
// "events FILE:LINE: <why>" (or "events FILE: <why>" when it cannot be read).
bool LoadEvents(const std::string& path, std::vector<HostEvent>* events, std::string* error);

// Hands one event to the library's entry points.
void DeliverEvent(const HostEvent& event);
