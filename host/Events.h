#pragma once
// Shell events to deliver at given frames, read from an events file.
#include <string>
#include <vector>

struct HostEvent {
    enum class Kind { Pause, Resume, Key, MemoryWarning };
    unsigned frame = 0;  // delivered before this 1-based shell tick (with afterStart:
                         // this many ticks after the one Start ran in)
    bool afterStart = false;
    Kind kind = Kind::Pause;
    int keyCode = 0;     // Key only
};

// One event per line: "<frame>|start+<n> pause|resume|key <code>|memory-warning";
// blank and '#' lines are skipped, and a blank followed by '#' (outside a
// double-quoted field) starts a comment that runs to the end of the line. Events
// come back in file order. On failure *error reads "events FILE:LINE: <why>" (or
// "events FILE: <why>" when it cannot be read).
bool LoadEvents(const std::string& path, std::vector<HostEvent>* events, std::string* error);

// Hands one event to the library's entry points.
void DeliverEvent(const HostEvent& event);
