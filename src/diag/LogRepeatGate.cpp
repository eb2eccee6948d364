/*
 * Counts consecutive lines that match the last one in level and bytes, and hands the count back
 * when a different line or a flush ends the run.
 */
#include "diag/LogRepeatGate.h"

#include <cstring>

LogRepeatGate::Verdict LogRepeatGate::Pass(int level, const char* message, size_t length) {
    Verdict verdict;
    if (hasLast_ && level == lastLevel_ && length == last_.size() &&
        std::memcmp(message, last_.data(), length) == 0) {
        ++repeats_;
        verdict.write = false;
        return verdict;
    }
    verdict.repeats = repeats_;
    verdict.repeatLevel = lastLevel_;
    repeats_ = 0;
    hasLast_ = true;
    lastLevel_ = level;
    last_.assign(message, length);
    return verdict;
}

LogRepeatGate::Verdict LogRepeatGate::Flush() {
    Verdict verdict;
    verdict.write = false;
    verdict.repeats = repeats_;
    verdict.repeatLevel = lastLevel_;
    repeats_ = 0;
    // With the last line forgotten, the same message is written in full next time.
    hasLast_ = false;
    last_.clear();
    return verdict;
}

std::string RepeatedLineText(uint64_t repeats) {
    return "\xE2\x80\xA6 repeated " + std::to_string(repeats) + " times";
}
