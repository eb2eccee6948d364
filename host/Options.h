#pragma once
// The command line of gamehost: what the shell would be and how the frames run.
#include <string>
#include <vector>

struct CaptureRequest {
    unsigned frame = 0;  // 1-based shell tick; with afterStart, ticks after the one Start ran in
    bool afterStart = false;
    std::string path;
};

// What a fatal start failure (EngineHelper.onFatalError) does to the run.
enum class OnFatal { Exit, Wait };

struct HostOptions {
    std::string root;    // resource root; must exist and be writable
    std::string cache;   // empty: <root>/.cache
    std::string assets;  // the application package; empty: every export fails
    int width = 960, height = 640;
    bool screenReportSet = false;
    int reportWidth = 0, reportHeight = 0;  // what getScreenWidth/Height answer
    double inches = 5;
    double dpi = 0;            // what getDPI answers; 0: the frame's diagonal / inches (160 without inches)
    double fixedStepMs = 0;    // 0: real clock, frames paced at the animation interval
    unsigned long long clockStartUs = 0;  // 0: the virtual clock's own start; needs fixedStepMs
    unsigned frames = 0;       // 0: run until the game exits
    double timeoutMs = 0;      // 0: no time-out
    std::string eventsFile;
    std::vector<CaptureRequest> captures;
    std::string recordFile;
    std::string renderStatsFile;  // one line per frame: frame, draws, GL calls, objects
    bool wifi = true;             // what isWifiConnected answers
    OnFatal onFatal = OnFatal::Exit;
    bool scriptPrint = true;      // print() in scripts reaches the log and stdout
    std::vector<std::string> fontDirs;  // searched for fonts before the build's font folders
    bool window = false;     // a desktop window instead of the headless surface
    bool resizable = false;  // the frame follows the window's size; needs window
    double labelMetrics = 0;            // > 0: every character k x the size wide, drawn as a box
};

enum class ParseResult { Run, Help, Error };

// Fills *options from argv; every option also takes the form --name=value. On
// Error *error says why (without the "gamehost: " prefix).
ParseResult ParseOptions(int argc, char** argv, HostOptions* options, std::string* error);

// The text printed by --help.
std::string UsageText();
