// gamehost: plays the Android app shell around libgame.so on a headless GL
// surface (or, with --window, in a desktop window). It owns the surface, answers
// the shell's helper methods and calls the native entry points the way the
// shell's renderer thread would.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "DesktopWindow.h"
#include "Events.h"
#include "HostShell.h"
#include "Options.h"
#include "RecordFile.h"
#include "Watchdog.h"
#include "app/NativeEntry.h"
#include "eng/Clock.h"
#include "eng/FontLibrary.h"
#include "eng/FrameDriver.h"
#include "eng/GLView.h"
#include "eng/Services.h"
#include "eng/ShellBridge.h"
#include "render/RenderQueue.h"

namespace fs = std::filesystem;
using SteadyClock = std::chrono::steady_clock;

namespace {

constexpr int kExitEnded = 0;
constexpr int kExitFailed = 1;
constexpr int kExitCannotStart = 2;
constexpr int kExitFatal = 3;

// Returns the exit code, so main can report and leave in one statement.
int CannotStart(const std::string& reason) {
    std::fprintf(stderr, "gamehost: %s\n", reason.c_str());
    return kExitCannotStart;
}

// The resource root as the shell reports it: absolute, without a trailing slash.
std::string AbsoluteDir(const std::string& dir) {
    std::error_code ec;
    // Normalising works on the text alone and keeps a final slash: "/a/../b/" becomes "/b/", hence
    // the loop below. That loop leaves "/" itself alone.
    fs::path path = fs::absolute(dir, ec).lexically_normal();
    std::string text = path.string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

// Checks and prepares the directories; false with *reason when the host cannot start.
bool PrepareDirectories(HostOptions* options, std::string* reason) {
    std::error_code ec;
    if (!fs::exists(options->root, ec)) {
        *reason = "resource root " + options->root + " does not exist";
        return false;
    }
    if (!fs::is_directory(options->root, ec)) {
        *reason = "resource root " + options->root + " is not a folder";
        return false;
    }
    if (access(options->root.c_str(), W_OK | X_OK) != 0) {
        *reason = "resource root " + options->root + " is not writable";
        return false;
    }
    options->root = AbsoluteDir(options->root);
    options->cache = options->cache.empty() ? options->root + "/.cache" : AbsoluteDir(options->cache);
    fs::create_directories(options->cache, ec);
    if (!fs::is_directory(options->cache, ec) || access(options->cache.c_str(), W_OK | X_OK) != 0) {
        *reason = "cache directory " + options->cache + " cannot be created or written";
        return false;
    }
    if (!options->assets.empty()) {
        if (!fs::is_directory(options->assets, ec)) {
            *reason = "assets folder " + options->assets + " does not exist";
            return false;
        }
        options->assets = AbsoluteDir(options->assets);
    }
    return true;
}

// The frame driver's interval; the engine default when there is no driver (yet).
double AnimationInterval() {
    eng::FrameDriver* driver = eng::FrameDriver::existing();
    return driver ? driver->getAnimationInterval() : 1.0 / 60;
}

struct LoopResult {
    unsigned frames = 0;
    unsigned startFrame = 0;  // the tick in which Start ran; 0: it never did
    const char* exit = "ended";  // ended | frames | timeout | fatal
    bool timedOut = false;
    bool captureFailed = false;
};

// The first cause the library reported through EngineHelper.onFatalError.
struct FatalReport {
    bool reported = false;
    std::string cause;
};

// When --timeout-ms runs out, counted from the start of the run.
SteadyClock::time_point Deadline(SteadyClock::time_point started, double timeoutMs) {
    const std::chrono::duration<double, std::milli> timeout(timeoutMs);
    return started + std::chrono::duration_cast<SteadyClock::duration>(timeout);
}

// The tick a start-relative frame falls on, once Start has run; 0 before.
unsigned DueTick(unsigned frame, bool afterStart, unsigned startFrame) {
    if (!afterStart) return frame;
    return startFrame ? startFrame + frame : 0;
}

// Saves every capture due after this frame; false when one could not be written.
bool SaveCaptures(const std::vector<CaptureRequest>& captures, unsigned frame, unsigned startFrame,
                  const HostOptions& options) {
    bool ok = true;
    for (const CaptureRequest& capture : captures) {
        if (DueTick(capture.frame, capture.afterStart, startFrame) != frame) continue;
        std::vector<uint8_t> rgba;
        eng::GLView* view = eng::GLView::shared();
        // The frame's own size: a resizable window's follows the window.
        const int width = view ? static_cast<int>(view->getFrameSize().width) : options.width;
        const int height = view ? static_cast<int>(view->getFrameSize().height) : options.height;
        if (!view || !view->readPixels(&rgba) || !eng::SavePng(capture.path, width, height, rgba)) {
            std::fprintf(stderr, "gamehost: capture of frame %u to %s failed\n", frame, capture.path.c_str());
            ok = false;
        }
    }
    return ok;
}

// Whether a capture falls on this frame (a window keeps that frame readable).
bool CaptureDue(const std::vector<CaptureRequest>& captures, unsigned frame, unsigned startFrame) {
    for (const CaptureRequest& capture : captures) {
        if (DueTick(capture.frame, capture.afterStart, startFrame) == frame) return true;
    }
    return false;
}

// One line of the render queue's counters of the frame just drawn.
void WriteRenderStats(std::FILE* file, unsigned frame) {
    // Null means that no stats file was asked for.
    if (!file) return;
    const RenderStats& stats = RenderQueue::Instance()->lastFrameStats();
    std::fprintf(file, "%u\t%d\t%d\t%d\n", frame, stats.drawCalls, stats.glCalls, stats.objects);
}

// Frames until the frame driver ends, the time-out passes or a fatal start
// failure ends the run. A tick while paused (between the shell's pause and
// resume) renders nothing, as on a phone, but still counts as a frame.
LoopResult RunFrames(const HostOptions& options, const std::vector<HostEvent>& events,
                     eng::ManualClock* fixedClock, RecordFile* record, std::FILE* renderStats,
                     SteadyClock::time_point started, Watchdog* watchdog, const FatalReport& fatal,
                     DesktopWindow* window, const std::function<void(int, int)>& onResize) {
    LoopResult result;
    const bool hasTimeout = options.timeoutMs > 0;
    const auto deadline = Deadline(started, options.timeoutMs);
    const uint64_t stepMicros = static_cast<uint64_t>(options.fixedStepMs * 1000.0 + 0.5);
    const bool exitOnFatal = options.onFatal == OnFatal::Exit;
    bool exitRequested = false;
    bool paused = false;
    auto nextFrameAt = SteadyClock::now();

    while (!nativeIsEnded()) {
        if (exitOnFatal && fatal.reported) {
            result.exit = "fatal";
            break;
        }
        if (hasTimeout && SteadyClock::now() >= deadline) {
            result.timedOut = true;
            result.exit = "timeout";
            break;
        }
        const unsigned frame = result.frames + 1;
        record->SetFrame(frame);
        if (watchdog) watchdog->EnterFrame();
        // Events are kept in file order; each is delivered before the frame it names.
        for (const HostEvent& event : events) {
            if (DueTick(event.frame, event.afterStart, result.startFrame) != frame) continue;
            DeliverEvent(event);
            if (event.kind == HostEvent::Kind::Pause) paused = true;
            if (event.kind == HostEvent::Kind::Resume) paused = false;
        }
        // The window's own events follow the scripted ones of the frame.
        if (window) {
            window->Pump(&paused, onResize);
            window->SetKeepFrame(CaptureDue(options.captures, frame, result.startFrame));
        }
        if (fixedClock) fixedClock->advanceMicros(stepMicros);
        if (!paused) {
            nativeRender();
            WriteRenderStats(renderStats, frame);
            if (window) window->CountFrame();
        }
        if (watchdog) watchdog->LeaveFrame();
        result.frames = frame;
        if (watchdog) watchdog->SetFrames(frame);
        if (!result.startFrame && nativeIsScriptStarted()) result.startFrame = frame;
        if (watchdog && watchdog->Fired()) {
            nativeCancelScriptStop();
            result.timedOut = true;
            result.exit = "timeout";
            break;
        }
        if (!SaveCaptures(options.captures, frame, result.startFrame, options)) result.captureFailed = true;

        if (options.frames != 0 && frame >= options.frames && !exitRequested && !nativeIsEnded()) {
            nativeExitGame();
            exitRequested = true;
            result.exit = "frames";
        }
        if (!fixedClock) {
            auto interval = std::chrono::duration<double>(AnimationInterval());
            nextFrameAt += std::chrono::duration_cast<SteadyClock::duration>(interval);
            auto now = SteadyClock::now();
            if (nextFrameAt < now) nextFrameAt = now;
            std::this_thread::sleep_until(hasTimeout && deadline < nextFrameAt ? deadline : nextFrameAt);
        }
    }
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    HostOptions options;
    std::string error;
    switch (ParseOptions(argc, argv, &options, &error)) {
        case ParseResult::Help: std::fputs(UsageText().c_str(), stdout); return kExitEnded;
        case ParseResult::Error: return CannotStart(error);
        case ParseResult::Run: break;
    }
    std::vector<HostEvent> events;
    if (!options.eventsFile.empty() && !LoadEvents(options.eventsFile, EventBounds{options.width, options.height}, &events, &error)) return CannotStart(error);
    // Before anything is written to the root: without a display nothing is.
    std::unique_ptr<DesktopWindow> window;
    if (options.window) {
        // The window's display decides the EGL platform, not a headless setting.
        unsetenv("EGL_PLATFORM");
        const std::string name = fs::path(AbsoluteDir(options.root)).filename().string();
        window = DesktopWindow::Open(WindowSettings{"gamehost \u2014 " + name, options.width, options.height,
                                                    options.resizable},
                                     &error);
        if (!window) return CannotStart("no display for --window: " + error);
    }
    if (!PrepareDirectories(&options, &error)) return CannotStart(error);

    for (const std::string& dir : options.fontDirs) {
        std::error_code missing;
        if (!fs::is_directory(dir, missing)) return CannotStart("font folder " + dir + " does not exist");
        eng::FontLibrary::shared().addFontDir(dir);
    }
    eng::FontLibrary::shared().setFixedMetrics(static_cast<float>(options.labelMetrics));

    RecordFile record;
    if (!options.recordFile.empty() && !record.Open(options.recordFile))
        return CannotStart("record file " + options.recordFile + " cannot be written");

    std::unique_ptr<std::FILE, int (*)(std::FILE*)> renderStats(nullptr, &std::fclose);
    if (!options.renderStatsFile.empty()) {
        renderStats.reset(std::fopen(options.renderStatsFile.c_str(), "w"));
        if (!renderStats) return CannotStart("render stats file " + options.renderStatsFile + " cannot be written");
    }

    std::unique_ptr<eng::GLView> view = window ? eng::GLView::createOnSurface(window->Surface(), &error)
                                               : eng::GLView::createHeadless(options.width, options.height, &error);
    if (!view) return CannotStart((window ? "no GL context in the window: " : "no EGL context: ") + error);
    eng::GLView::setShared(view.get());

    eng::HostShellBridge shell;
    InstallDefaultShell(&shell, ShellSettings{options.root, options.cache, options.assets, options.reportWidth,
                                              options.reportHeight, options.inches, options.wifi, options.dpi});
    FatalReport fatal;
    shell.Set(eng::HostShellBridge::Key("EngineHelper", "onFatalError", "(Ljava/lang/String;)V"),
              [&fatal](const std::vector<eng::ShellValue>& args) {
                  if (!fatal.reported) {
                      fatal.reported = true;
                      if (!args.empty()) {
                          if (auto* text = std::get_if<std::string>(&args[0])) fatal.cause = *text;
                      }
                  }
                  return eng::ShellValue(eng::NullString{});
              });
    eng::ShellBridge::set(&shell);
    eng::FileUtils::shared().setAssetsPath(options.assets);
    eng::FileUtils::shared().setWritablePath(options.root);

    std::unique_ptr<eng::ManualClock> fixedClock;
    if (options.fixedStepMs > 0) {
        fixedClock = std::make_unique<eng::ManualClock>();
        // The clock only moves forward: unsigned wrap-around reaches any start from its own.
        if (options.clockStartUs != 0) fixedClock->advanceMicros(options.clockStartUs - fixedClock->nowMicros());
        eng::Clock::set(fixedClock.get());
    }

    nativeSetScriptPrint(options.scriptPrint ? 1 : 0);
    const auto started = SteadyClock::now();
    std::unique_ptr<Watchdog> watchdog;
    if (options.timeoutMs > 0) {
        nativeEnableScriptStop();
        watchdog = std::make_unique<Watchdog>(Deadline(started, options.timeoutMs));
    }
    record.SetFrame(0);
    if (watchdog) watchdog->EnterFrame();
    nativeInit(options.width, options.height);
    if (watchdog) watchdog->LeaveFrame();
    LoopResult result;
    if (watchdog && watchdog->Fired()) {
        nativeCancelScriptStop();
        result.timedOut = true;
        result.exit = "timeout";
    } else {
        // A resized window is a new frame size, as a phone's rotation is; the
        // shell reports it unless --screen-report fixed the answer.
        auto onResize = [&](int width, int height) {
            view->setFrameSize(static_cast<float>(width), static_cast<float>(height));
            if (options.screenReportSet) return;
            for (auto [method, value] : {std::pair{"getScreenWidth", width}, std::pair{"getScreenHeight", height}}) {
                const eng::ShellValue answer(static_cast<float>(value));
                shell.Set(eng::HostShellBridge::Key("EngineHelper", method, "()F"),
                          [answer](const std::vector<eng::ShellValue>&) { return answer; });
            }
        };
        result = RunFrames(options, events, fixedClock.get(), &record, renderStats.get(), started, watchdog.get(),
                           fatal, window.get(), onResize);
    }
    const double interval = AnimationInterval();
    // The teardown is watched too, with at least a fresh grace: a stuck one still ends.
    if (watchdog) {
        watchdog->Rearm(std::max(SteadyClock::now() + Watchdog::kGrace, Deadline(started, options.timeoutMs)));
        watchdog->EnterFrame();
    }
    nativeShutdown();
    if (watchdog) watchdog->LeaveFrame();
    watchdog.reset();

    eng::ShellBridge::set(nullptr);
    eng::Clock::set(nullptr);
    record.Close();
    renderStats.reset();
    eng::GLView::setShared(nullptr);
    view.reset();
    window.reset();

    int code = kExitEnded;
    const bool fatalExit = fatal.reported && options.onFatal == OnFatal::Exit && !result.timedOut;
    if (fatalExit) {
        // One line: what could not go on; nothing that merely follows from it.
        std::fprintf(stderr, "gamehost: fatal: %s\n", fatal.cause.c_str());
        code = kExitFatal;
    } else if (result.timedOut) {
        const std::string location = nativeScriptStopLocation();
        if (location.empty()) {
            std::fprintf(stderr, "gamehost: timeout after %u frames\n", result.frames);
        } else {
            std::fprintf(stderr, "gamehost: timeout after %u frames (script still running at %s)\n", result.frames,
                         location.c_str());
        }
        code = kExitFailed;
    }
    for (const CaptureRequest& capture : fatalExit ? std::vector<CaptureRequest>{} : options.captures) {
        const unsigned due = DueTick(capture.frame, capture.afterStart, result.startFrame);
        if (due == 0 || due > result.frames) {
            const std::string name = (capture.afterStart ? "start+" : "") + std::to_string(capture.frame);
            std::fprintf(stderr, "gamehost: capture frame %s not reached (%u frames)\n", name.c_str(),
                         result.frames);
            code = kExitFailed;
        }
    }
    // An event counted from Start is part of what the run was meant to do, like a capture.
    for (const HostEvent& event : fatalExit ? std::vector<HostEvent>{} : events) {
        if (!event.afterStart) continue;
        const unsigned due = DueTick(event.frame, true, result.startFrame);
        if (due == 0 || due > result.frames) {
            std::fprintf(stderr, "gamehost: event frame start+%u not reached (%u frames)\n", event.frame,
                         result.frames);
            code = kExitFailed;
        }
    }
    if (result.captureFailed && !fatalExit) code = kExitFailed;
    std::printf("gamehost: frames=%u interval=%.9g exit=%s\n", result.frames, interval, result.exit);
    std::fflush(stdout);
    return code;
}
