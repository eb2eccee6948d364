#pragma once
// Shell events to deliver at given frames, read from an events file.
#include <string>
#include <vector>

struct HostEvent {
    enum class Kind {
        Pause, Resume, Key, MemoryWarning,
        TouchBegin, TouchMove, TouchEnd, TouchCancel,
        ImeInsert,  // text; the return key is an ImeInsert of "\n"
    };
    unsigned frame = 0;  // delivered before this 1-based shell tick (with afterStart:
                         // this many ticks after the one Start ran in)
    bool afterStart = false;
    Kind kind = Kind::Pause;
    int keyCode = 0;     // Key only
    int touchId = 0;     // touches: 0-15
    float x = 0, y = 0;  // touches: window pixels, origin top-left, y down
    std::string text;    // ImeInsert
    unsigned line = 0;   // where it stands in the file
};

// The window the touches must fall in: 0 <= x <= width, 0 <= y <= height.
struct EventBounds {
    int width = 0, height = 0;
};

// One event per line: "<frame>|start+<n> <event> [fields]" with the events
//   pause | resume | key <code> | memory-warning |
//   touch-begin|touch-move|touch-end|touch-cancel <id> <x> <y> |
//   ime-insert <text> | ime-return
// blank and '#' lines are skipped, and a blank followed by '#' (outside a
// double-quoted field) starts a comment that runs to the end of the line. The
// touches of the file must make sense in delivery order (a begin for a finger
// not down, the rest for one that is), the absolute and the start+N lines each
// on their own, never one finger in both. Events come back in file order. On
// failure *error reads "events FILE:LINE: <why>" (or "events FILE: <why>" when it
// cannot be read).
bool LoadEvents(const std::string& path, const EventBounds& bounds, std::vector<HostEvent>* events,
                std::string* error);

// Hands one event to the library's entry points.
void DeliverEvent(const HostEvent& event);
