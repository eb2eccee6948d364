/*
 * Turns the command line into HostOptions in two stages: a loop that splits, classifies and stores
 * one option at a time, then the checks that involve several options and the defaults derived from
 * others. The second stage waits for the whole command line, so options may come in any order. The
 * caller passes a freshly constructed HostOptions, since the later checks read its zeros as "not
 * given"; after Error or Help it may be partly filled.
 */
#include "Options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace {

// "WxH" with non-negative integers.
bool ParseSize(const std::string& text, int* width, int* height) {
    size_t x = text.find('x');
    if (x == std::string::npos || x == 0 || x + 1 >= text.size()) return false;
    char* end = nullptr;
    errno = 0;
    long w = std::strtol(text.c_str(), &end, 10);
    // The width must end exactly at the x, so "96a0x640" fails, and so does a width without
    // digits, for which strtol leaves end at the start.
    if (end != text.c_str() + x || errno != 0) return false;
    long h = std::strtol(text.c_str() + x + 1, &end, 10);
    // The height must run to the end of the text: "960x640x2" stops at the second x and is
    // refused. errno needs no second reset, since a range error in the width has already returned.
    if (*end != '\0' || errno != 0) return false;
    // Checked before the outputs are written, so a refused size leaves them unchanged. Zero passes
    // because --screen-report allows it; --size refuses it in its own branch.
    if (w < 0 || h < 0 || w > 16384 || h > 16384) return false;
    *width = static_cast<int>(w);
    *height = static_cast<int>(h);
    return true;
}

bool ParseNumber(const std::string& text, double* value) {
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    double v = std::strtod(text.c_str(), &end);
    // strtod also reads "inf" and "nan", which isfinite turns away; "1e999" sets errno, and "12ms"
    // leaves end at the m. Sign and range are left to the caller.
    if (*end != '\0' || errno != 0 || !std::isfinite(v)) return false;
    *value = v;
    return true;
}

bool ParseCount(const std::string& text, unsigned* value) {
    // strtoul takes "-1" and wraps it to a huge value, so a leading sign is refused before the
    // conversion.
    if (text.empty() || text[0] == '-' || text[0] == '+') return false;
    char* end = nullptr;
    errno = 0;
    unsigned long v = std::strtoul(text.c_str(), &end, 10);
    // Where unsigned long has 64 bits, the cast would cut 4294967296 to 0 without this limit. Zero
    // itself passes; callers that need at least 1 test for it.
    if (*end != '\0' || errno != 0 || v > 0xFFFFFFFFul) return false;
    *value = static_cast<unsigned>(v);
    return true;
}

// "N:FILE.png" or "start+N:FILE.png" with N >= 1.
bool ParseCapture(const std::string& text, CaptureRequest* capture) {
    // The first colon splits, so the path may hold more of them: "start+3:out:1.png" gives frame 3
    // after Start and the path "out:1.png".
    size_t colon = text.find(':');
    if (colon == std::string::npos || colon + 1 >= text.size()) return false;
    std::string frame = text.substr(0, colon);
    if (frame.rfind("start+", 0) == 0) {
        capture->afterStart = true;
        frame.erase(0, 6);
    }
    // afterStart and frame may already be set when this fails, so the caller must drop the capture
    // on false.
    if (!ParseCount(frame, &capture->frame) || capture->frame == 0) return false;
    capture->path = text.substr(colon + 1);
    return true;
}

// Options that take no value.
bool IsFlag(const std::string& name) {
    // A new flag needs its name here as well as a line in ParseOptions; a name in neither this
    // list nor IsValued is reported as unknown before its line is reached.
    return name == "--until-exit" || name == "--no-script-print" || name == "--window" || name == "--resizable" ||
           name == "--help" || name == "-h";
}

// Options that take a value: every name the value chain of ParseOptions handles.
// Knowing them up front lets "--bogus" and "--bogus=1" read as unknown, not as
// missing a value.
bool IsValued(const std::string& name) {
    static const char* const kValued[] = {
        "--dpi",    "--root",   "--cache",      "--assets",       "--size",   "--screen-report", "--inches",
        "--fixed-step",             "--clock-start-us", "--frames", "--timeout-ms",  "--events",
        "--capture", "--record",    "--render-stats", "--wifi",   "--on-fatal",      "--font-dir",
        "--label-metrics",
    };
    for (const char* valued : kValued) {
        if (name == valued) return true;
    }
    return false;
}

}  // namespace

// Kept by hand, apart from the option tables: a new option must be entered here too, and the
// defaults quoted, such as 960x640 and 5 inches, must follow the initial values in HostOptions.
std::string UsageText() {
    return "usage: gamehost --root DIR [options]   (every option also as --name=value)\n"
           "Plays the Android app shell around libgame.so on a headless GL surface.\n"
           "  --root DIR            resource root (required; must exist and be writable)\n"
           "  --cache DIR           cache directory (default <root>/.cache, created)\n"
           "  --assets DIR          application package the exports copy from\n"
           "  --size WxH            frame size and reported screen size, W >= H (default 960x640)\n"
           "  --inches D            reported screen diagonal (default 5)\n"
           "  --dpi D               what getDPI answers (default the frame's diagonal / --inches; 160 without)\n"
           "  --screen-report WxH   what getScreenWidth/Height answer (default --size)\n"
           "  --fixed-step MS       virtual clock advanced MS ms per frame, frames back to back\n"
           "  --clock-start-us N    the virtual clock starts at N microseconds (with --fixed-step)\n"
           "  --frames N            end the game through ExitGame after frame N\n"
           "  --until-exit          run until the game ends itself (default; not with --frames)\n"
           "  --timeout-ms MS       give up after MS real milliseconds, also inside a frame (exit 1)\n"
           "  --events FILE         lines '<frame>|start+<n> pause|resume|key <code>|memory-warning',\n"
           "                        'touch-begin|touch-move|touch-end|touch-cancel <id> <x> <y>' (window\n"
           "                        pixels from the top-left), 'ime-insert <text>', 'ime-return'\n"
           "  --capture N:FILE.png  save the framebuffer after frame N (or start+N); repeatable\n"
           "  --record FILE         write '<frame>\\t<kind>\\t<details>' per outside call\n"
           "  --render-stats FILE   write '<frame>\\t<draws>\\t<GL calls>\\t<objects>' per frame\n"
           "  --wifi 0|1            what isWifiConnected answers (default 1)\n"
           "  --font-dir DIR        a folder of font files searched first (repeatable)\n"
           "  --label-metrics K     every character is K x the font size wide and the size high,\n"
           "                        drawn as a filled box (0: real glyphs, the default)\n"
           "  --on-fatal exit|wait  on a start that cannot go on: end with exit 3 (default) or wait\n"
           "  --no-script-print     print() in scripts does nothing, as on a phone\n"
           "  --window              play in a window on the desktop's display (SDL2)\n"
           "  --resizable           the frame follows the window's size (with --window)\n"
           "  -h, --help            this text\n"
           "Exit codes: 0 the game ended, 1 time-out or a capture frame not reached,\n"
           "2 cannot start, 3 the game could not go on (fatal start failure).\n";
}

// Reads left to right and stops at the first bad argument. A repeated option overwrites the
// earlier value, except --capture and --font-dir, which add to their lists in command-line order.
ParseResult ParseOptions(int argc, char** argv, HostOptions* options, std::string* error) {
    bool untilExit = false;
    for (int i = 1; i < argc; ++i) {
        std::string name = argv[i];
        std::string value;
        bool inlineValue = false;
        if (name.rfind("--", 0) == 0) {
            // The first = splits, so "--events=a=b.txt" gives the value "a=b.txt". Single-dash
            // names are not split: "-h=1" stays whole and is unknown.
            const size_t equals = name.find('=');
            if (equals != std::string::npos) {
                value = name.substr(equals + 1);
                name.erase(equals);
                // Remembered apart from the value, because "--root=" has an inline value that is
                // empty; testing for empty text would swallow the next argument instead.
                inlineValue = true;
            }
        }
        if (!IsFlag(name) && !IsValued(name)) {
            *error = name.rfind("-", 0) == 0 ? "unknown option " + name + " (see --help)"
                                              : "unexpected argument '" + name + "' (see --help)";
            return ParseResult::Error;
        }
        if (IsFlag(name)) {
            if (inlineValue) {
                *error = "option " + name + " takes no value";
                return ParseResult::Error;
            }
            // Returns at once: arguments further right go unchecked and --root is not needed, but
            // a mistake to the left has already ended in Error.
            if (name == "--help" || name == "-h") return ParseResult::Help;
            if (name == "--until-exit") untilExit = true;
            if (name == "--no-script-print") options->scriptPrint = false;
            if (name == "--window") options->window = true;
            if (name == "--resizable") options->resizable = true;
            continue;
        }
        if (!inlineValue) {
            if (i + 1 >= argc) {
                *error = "option " + name + " needs a value";
                return ParseResult::Error;
            }
            // Whatever follows is the value, even with a leading dash, so "--inches -1" reaches
            // the range check. Advancing i keeps the loop from reading the value as an option.
            value = argv[++i];
        }
        auto bad = [&](const char* what) {
            *error = "bad value '" + value + "' for " + name + ": " + what;
            return ParseResult::Error;
        };
        if (name == "--root") {
            if (value.empty()) return bad("expected a directory");
            options->root = value;
        } else if (name == "--cache") {
            if (value.empty()) return bad("expected a directory");
            options->cache = value;
        } else if (name == "--assets") {
            if (value.empty()) return bad("expected a directory");
            options->assets = value;
        } else if (name == "--size") {
            if (!ParseSize(value, &options->width, &options->height) || options->width == 0 ||
                options->height == 0)
                return bad("expected WxH with positive integers");
            if (options->height > options->width)
                return bad("the game runs in landscape: give WxH with W \u2265 H");
        } else if (name == "--screen-report") {
            if (!ParseSize(value, &options->reportWidth, &options->reportHeight))
                return bad("expected WxH with non-negative integers");
            // A flag rather than a zero test, since "0x0" is a valid report and must not be
            // replaced by the frame size after the loop.
            options->screenReportSet = true;
        } else if (name == "--inches") {
            if (!ParseNumber(value, &options->inches) || options->inches < 0)
                return bad("expected a non-negative number");
        } else if (name == "--dpi") {
            // 0 is refused because it stands for "not given" and is filled in after the loop.
            if (!ParseNumber(value, &options->dpi) || options->dpi <= 0) return bad("expected a positive number");
        } else if (name == "--fixed-step") {
            if (!ParseNumber(value, &options->fixedStepMs) || options->fixedStepMs <= 0)
                return bad("expected a positive number of milliseconds");
        } else if (name == "--clock-start-us") {
            if (value.empty() || value[0] == '-' || value[0] == '+') return bad("expected a positive integer");
            char* end = nullptr;
            errno = 0;
            // Read as 64 bits instead of through ParseCount, whose limit of 4294967295 would allow
            // only about 71.6 minutes in microseconds. Zero is refused because it means the
            // clock's own start.
            const unsigned long long start = std::strtoull(value.c_str(), &end, 10);
            if (*end != '\0' || errno != 0 || start == 0) return bad("expected a positive integer");
            options->clockStartUs = start;
        } else if (name == "--frames") {
            if (!ParseCount(value, &options->frames) || options->frames == 0)
                return bad("expected a positive frame count");
        } else if (name == "--timeout-ms") {
            if (!ParseNumber(value, &options->timeoutMs) || options->timeoutMs <= 0)
                return bad("expected a positive number of milliseconds");
        } else if (name == "--events") {
            options->eventsFile = value;
        } else if (name == "--capture") {
            // A fresh object per option, so a failed parse does not reach the list and afterStart
            // does not carry over from an earlier capture.
            CaptureRequest capture;
            if (!ParseCapture(value, &capture)) return bad("expected N:FILE.png or start+N:FILE.png with N >= 1");
            options->captures.push_back(capture);
        } else if (name == "--record") {
            options->recordFile = value;
        } else if (name == "--render-stats") {
            options->renderStatsFile = value;
        } else if (name == "--font-dir") {
            if (value.empty()) return bad("expected a directory");
            options->fontDirs.push_back(value);
        } else if (name == "--label-metrics") {
            if (!ParseNumber(value, &options->labelMetrics) || options->labelMetrics < 0 || options->labelMetrics > 64)
                return bad("expected a number from 0 to 64");
        } else if (name == "--wifi") {
            if (value != "0" && value != "1") return bad("expected 0 or 1");
            options->wifi = value == "1";
        } else if (name == "--on-fatal") {
            if (value != "exit" && value != "wait") return bad("expected exit or wait");
            options->onFatal = value == "exit" ? OnFatal::Exit : OnFatal::Wait;
        } else {
            // Listed as taking a value but not handled here: a slip of whoever added it.
            *error = "unknown option " + name + " (see --help)";
            return ParseResult::Error;
        }
    }
    // --until-exit stores nothing in the options, as frames 0 already means that; it is remembered
    // just to catch this contradiction.
    if (untilExit && options->frames != 0) {
        *error = "--frames and --until-exit contradict each other: give one (see --help)";
        return ParseResult::Error;
    }
    if (options->root.empty()) {
        *error = "--root DIR is required (see --help)";
        return ParseResult::Error;
    }
    if (options->clockStartUs != 0 && options->fixedStepMs <= 0) {
        *error = "--clock-start-us needs --fixed-step (see --help)";
        return ParseResult::Error;
    }
    if (options->resizable && !options->window) {
        *error = "--resizable needs --window (see --help)";
        return ParseResult::Error;
    }
    // dpi is still 0 when --dpi was not given. With the defaults the diagonal is the root of 960
    // squared plus 640 squared, about 1153.8 pixels, and dividing by 5 inches gives about 230.8.
    // --inches 0 cannot be divided by, so it yields 160. The frame size counts here, not
    // --screen-report.
    if (options->dpi <= 0) {
        const double diagonal = std::sqrt(double(options->width) * options->width + double(options->height) * options->height);
        options->dpi = options->inches > 0 ? diagonal / options->inches : 160;
    }
    // Done after the loop so that it copies the final --size, wherever that stood on the command
    // line.
    if (!options->screenReportSet) {
        options->reportWidth = options->width;
        options->reportHeight = options->height;
    }
    return ParseResult::Run;
}
