/*
 * Reads a text script of input events and replays them into the library's native entry points.
 * LoadEvents takes the file line by line; ParseLine checks each line by itself and fills a
 * HostEvent, and once all are read FirstBadTouch checks the touches against each other. The first
 * problem stops the load with a message naming the path and line. Events are stored in file order,
 * not sorted by frame, and DeliverEvent sends a single one without looking at its frame, so timing
 * is the caller's job.
 */
#include "Events.h"

#include <cerrno>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "app/NativeEntry.h"
#include "eng/Utf8.h"

namespace {

// Accepts text only if all of it is a decimal integer from min to 2147483647, so callers can cast
// the result to int. *value is left alone on failure.
bool ParseInt(const std::string& text, long min, long* value) {
    if (text.empty()) return false;
    char* end = nullptr;
    // strtol reports overflow only through errno and does not clear it on success, so an old error
    // would otherwise refuse a good number.
    errno = 0;
    long v = std::strtol(text.c_str(), &end, 10);
    if (*end != '\0' || errno != 0 || v < min || v > 0x7FFFFFFF) return false;
    *value = v;
    return true;
}

// The line without its trailing comment: a blank then '#', outside double quotes.
std::string WithoutComment(const std::string& line) {
    // A '#' inside a word, as in "a#b", is text. The blank before the comment stays in the result,
    // so "5 key 4 # back" becomes "5 key 4 ". An unclosed quote protects the rest of the line.
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '"') quoted = !quoted;
        if (!quoted && line[i] == '#' && i > 0 && (line[i - 1] == ' ' || line[i - 1] == '\t')) return line.substr(0, i);
    }
    return line;
}

// A window coordinate: digits with an optional fraction ("480", "320.5").
bool ParseCoordinate(const std::string& text, float* value) {
    // digits counts the whole part only. Signs, exponents, "5." and ".5" are all refused, so a
    // parsed coordinate cannot be negative.
    size_t i = 0, digits = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
    if (digits == 0) return false;
    if (i < text.size() && text[i] == '.') {
        size_t fraction = 0;
        for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) ++fraction;
        if (fraction == 0) return false;
    }
    // At most six digits before the point; the fraction may have any length.
    if (i != text.size() || digits > 6) return false;
    *value = std::strtof(text.c_str(), nullptr);
    return true;
}

// Typed text: valid UTF-8 without control characters.
bool IsTypedText(const std::string& text) {
    // Malformed bytes are found by counting: DecodeUtf8 is expected to put the replacement
    // character in their place. One that was really typed also shows up as the bytes EF BF BD, so
    // the counts match; a stray FF byte would give one replacement and no such bytes, and the text
    // is refused.
    const std::u32string decoded = eng::DecodeUtf8(text);
    size_t replacements = 0, encoded = 0;
    for (char32_t c : decoded) {
        // Tab and newline are refused here too; a newline is written as ime-return instead.
        if (c < 0x20 || (c >= 0x7F && c < 0xA0)) return false;
        if (c == eng::kReplacementCharacter) ++replacements;
    }
    for (size_t at = text.find("\xEF\xBF\xBD"); at != std::string::npos; at = text.find("\xEF\xBF\xBD", at + 3)) ++encoded;
    return replacements == encoded;
}

// Needs words[1] to exist, which ParseLine has checked. Surplus words and the event's kind are
// left to ParseLine. On failure the event may be partly filled.
bool ParseTouch(const std::vector<std::string>& words, const EventBounds& bounds, HostEvent* event,
                std::string* why) {
    const std::string& name = words[1];
    long id = 0;
    if (words.size() < 5) {
        *why = name + " needs <id> <x> <y>";
        return false;
    }
    if (!ParseInt(words[2], 0, &id) || id > 15) {
        *why = "touch id '" + words[2] + "' is not an integer 0-15";
        return false;
    }
    // The upper limit is inclusive: with a width of 960, "960" passes and "960.5" does not. The
    // lower limit needs no test because ParseCoordinate takes no sign.
    if (!ParseCoordinate(words[3], &event->x) || event->x > bounds.width) {
        *why = "x '" + words[3] + "' is not a number 0-" + std::to_string(bounds.width);
        return false;
    }
    if (!ParseCoordinate(words[4], &event->y) || event->y > bounds.height) {
        *why = "y '" + words[4] + "' is not a number 0-" + std::to_string(bounds.height);
        return false;
    }
    event->touchId = static_cast<int>(id);
    return true;
}

// The text of an ime-insert line: everything after the one space that follows
// the event name, up to the end or to a trailing comment.
bool ParseTypedText(const std::string& line, HostEvent* event, std::string* why) {
    // Works on the raw line instead of the split words, which would lose the exact blanks inside
    // the text.
    const std::string kept = WithoutComment(line);
    const bool hadComment = kept.size() != line.size();
    // The search cannot miss or hit too early: ParseLine has already found this name as the second
    // word, after a frame that is only a number or start+N. The 10 below is the length of the
    // name.
    const size_t name = kept.find("ime-insert");
    size_t at = name + 10;
    if (at >= kept.size() || kept[at] != ' ') {
        *why = "ime-insert needs text after one space";
        return false;
    }
    // Only one space is skipped, so a second one is typed: "7 ime-insert  hi" gives " hi". Blanks
    // at the end of a line without a comment are typed as well, and so are double quotes.
    std::string text = kept.substr(at + 1);
    // The blanks before a comment separate it; they are not typed.
    if (hadComment) {
        while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
    }
    if (text.empty()) {
        *why = "ime-insert needs text after one space";
        return false;
    }
    if (!IsTypedText(text)) {
        *why = "ime-insert text is not UTF-8 without control characters";
        return false;
    }
    event->kind = HostEvent::Kind::ImeInsert;
    event->text = text;
    return true;
}

// Parses one non-blank, non-comment line; false with *why on a malformed one.
bool ParseLine(const std::string& line, const EventBounds& bounds, HostEvent* event, std::string* why) {
    std::istringstream in(WithoutComment(line));
    std::vector<std::string> words;
    for (std::string word; in >> word;) words.push_back(word);
    std::string frameText = words[0];
    // "start+30" sets afterStart and leaves "30" to parse; 6 is the length of the prefix. The
    // minimum of 1 applies to both forms, so "start+0" is refused.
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
    // The number of words the line must have, counting the frame and the event name.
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
    } else if (name == "touch-begin" || name == "touch-move" || name == "touch-end" || name == "touch-cancel") {
        if (!ParseTouch(words, bounds, event, why)) return false;
        event->kind = name == "touch-begin"  ? HostEvent::Kind::TouchBegin
                      : name == "touch-move" ? HostEvent::Kind::TouchMove
                      : name == "touch-end"  ? HostEvent::Kind::TouchEnd
                                             : HostEvent::Kind::TouchCancel;
        expected = 5;
    } else if (name == "ime-insert") {
        // Returns before the word count check, since typed text may hold any number of words.
        return ParseTypedText(line, event, why);
    } else if (name == "ime-return") {
        // Shares its kind with typed text, so delivery needs no case of its own.
        event->kind = HostEvent::Kind::ImeInsert;
        event->text = "\n";
    } else {
        *why = "unknown event '" + name + "' (pause, resume, key <code>, memory-warning, touch-begin, touch-move, "
               "touch-end, touch-cancel, ime-insert <text>, ime-return)";
        return false;
    }
    // Catches leftovers: "10 pause now" has three words where two are expected.
    if (words.size() != expected) {
        *why = "unexpected text after '" + name + "'";
        return false;
    }
    return true;
}

bool IsTouch(const HostEvent& event) {
    return event.kind == HostEvent::Kind::TouchBegin || event.kind == HostEvent::Kind::TouchMove ||
           event.kind == HostEvent::Kind::TouchEnd || event.kind == HostEvent::Kind::TouchCancel;
}

// The first touch line that makes no sense in delivery order, or null: the
// absolute and the start+N lines each on their own, one finger never in both.
const HostEvent* FirstBadTouch(const std::vector<HostEvent>& events, std::string* why) {
    // Nothing here tells on which frame the start falls, so the order between an absolute line and
    // a start+N line is unknown. A finger used in both could not be checked for being down.
    std::map<int, bool> kindOfId;  // id -> afterStart of its first line
    for (const HostEvent& event : events) {
        if (!IsTouch(event)) continue;
        // emplace keeps the entry of the id's first line, and later lines are compared with that.
        // A mix is reported at once, ahead of any ordering mistake.
        auto [it, fresh] = kindOfId.emplace(event.touchId, event.afterStart);
        if (!fresh && it->second != event.afterStart) {
            *why = "touch id " + std::to_string(event.touchId) + " is used with both absolute and start+N frames";
            return &event;
        }
    }
    const HostEvent* bad = nullptr;
    for (bool afterStart : {false, true}) {
        std::vector<const HostEvent*> order;
        for (const HostEvent& event : events) {
            if (IsTouch(event) && event.afterStart == afterStart) order.push_back(&event);
        }
        // Must be stable: lines for the same frame keep their file order, so a begin and an end
        // both on frame 5 are checked as written.
        std::stable_sort(order.begin(), order.end(),
                         [](const HostEvent* a, const HostEvent* b) { return a->frame < b->frame; });
        // The touches held at this point of the walk. A begin adds one, an end or cancel removes
        // it, and a move only requires it. Touches still down after the last line are accepted.
        std::set<int> down;
        for (const HostEvent* event : order) {
            std::string reason;
            if (event->kind == HostEvent::Kind::TouchBegin) {
                if (!down.insert(event->touchId).second)
                    reason = "touch-begin for touch " + std::to_string(event->touchId) + ", which is already down";
            } else if (!down.count(event->touchId)) {
                reason = "touch " + std::to_string(event->touchId) + " is not down";
            } else if (event->kind != HostEvent::Kind::TouchMove) {
                down.erase(event->touchId);
            }
            if (!reason.empty()) {
                if (!bad || event->line < bad->line) {
                    bad = event;
                    *why = reason;
                }
                break;
            }
        }
    }
    return bad;
}

}  // namespace

// Appends to *events, and on failure the lines parsed before the bad one remain there. A file with
// only blanks and comments succeeds and adds nothing.
bool LoadEvents(const std::string& path, const EventBounds& bounds, std::vector<HostEvent>* events,
                std::string* error) {
    std::error_code ec;
    // On Linux a folder can be opened as a stream and then yields no lines, so without this test
    // it would pass as an empty script. A missing path is not a folder and fails at the open
    // below.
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
    // Skipped lines are counted too, so the number in a message matches the one an editor shows.
    for (unsigned number = 1; std::getline(file, line); ++number) {
        // In a file with CRLF line ends the carriage return stays on the line; it would be taken
        // as typed text and refused as a control character.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#') continue;
        HostEvent event;
        std::string why;
        event.line = number;
        if (!ParseLine(line, bounds, &event, &why)) {
            *error = "events " + path + ":" + std::to_string(number) + ": " + why;
            return false;
        }
        events->push_back(event);
    }
    std::string why;
    // bad points into *events, so its line must be used before the vector changes.
    if (const HostEvent* bad = FirstBadTouch(*events, &why)) {
        *error = "events " + path + ":" + std::to_string(bad->line) + ": " + why;
        return false;
    }
    return true;
}

// The touch entry points take arrays; a count of 1 with the addresses of the event's own fields
// sends a single finger. Two fingers on one frame therefore arrive as two calls.
void DeliverEvent(const HostEvent& event) {
    switch (event.kind) {
        case HostEvent::Kind::Pause: nativeOnPause(); break;
        case HostEvent::Kind::Resume: nativeOnResume(); break;
        case HostEvent::Kind::Key: nativeKeyDown(event.keyCode); break;
        case HostEvent::Kind::MemoryWarning: nativeMemoryWarning(); break;
        case HostEvent::Kind::TouchBegin: nativeTouchesBegin(1, &event.touchId, &event.x, &event.y); break;
        case HostEvent::Kind::TouchMove: nativeTouchesMove(1, &event.touchId, &event.x, &event.y); break;
        case HostEvent::Kind::TouchEnd: nativeTouchesEnd(1, &event.touchId, &event.x, &event.y); break;
        case HostEvent::Kind::TouchCancel: nativeTouchesCancel(1, &event.touchId, &event.x, &event.y); break;
        case HostEvent::Kind::ImeInsert: nativeInsertText(event.text.c_str()); break;
    }
}
