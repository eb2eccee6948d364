#pragma once
// Collapses a run of identical lines of one category and level: the first line is
// written as it stands, the repeats are only counted, and the count is written
// once the run ends ("… repeated N times"). A per-frame failure then costs one
// line per change instead of one line per frame.
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

class LogRepeatGate {
public:
    struct Verdict {
        bool write = true;      // the line is new: write it
        uint64_t repeats = 0;   // a run just ended: write its count first (0: none)
        int repeatLevel = 0;    // the level of that run
    };

    // Decides about one line. Call with Mutex() held, and keep it held while the
    // verdict is written, so runs and their counts stay in order.
    Verdict Pass(int level, const char* message, size_t length);
    // Ends the open run, if any (at release), and forgets the last line.
    Verdict Flush();
    std::mutex& Mutex() { return mutex_; }

private:
    std::mutex mutex_;
    bool hasLast_ = false;
    int lastLevel_ = 0;
    std::string last_;
    uint64_t repeats_ = 0;
};

// The text that closes a run of repeats: "… repeated N times".
std::string RepeatedLineText(uint64_t repeats);
