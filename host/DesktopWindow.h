#pragma once
// The desktop window of `gamehost --window`: an SDL2 window with a GLES2
// context, whose events reach the library through the same entry points as the
// shell's (mouse = touch 0, Escape = back, F1 = menu, focus = pause/resume,
// close = exit).
#include <functional>
#include <memory>
#include <string>

#include "eng/GLView.h"

struct WindowSettings {
    std::string title;  // "gamehost — <root folder name>"
    int width = 960, height = 640;
    bool resizable = false;
};

class DesktopWindow {
public:
    // Null with *error set (SDL's reason) when there is no display or no GLES2 context.
    static std::unique_ptr<DesktopWindow> Open(const WindowSettings& settings, std::string* error);
    ~DesktopWindow();

    // The callbacks a GL view over this window is built from.
    eng::HostSurface Surface();
    // Whether the frame about to be presented must stay readable (a capture of it is due).
    void SetKeepFrame(bool keep) { keepFrame_ = keep; }

    // Delivers every waiting window event, in arrival order. *paused follows the
    // shell's pause and resume; onResize gets a new landscape frame size.
    void Pump(bool* paused, const std::function<void(int width, int height)>& onResize);
    // Counts a drawn frame; once a second the title shows the last second's rate.
    void CountFrame();

private:
    DesktopWindow() = default;
    struct Sdl;
    std::unique_ptr<Sdl> sdl_;
    WindowSettings settings_;
    bool keepFrame_ = false;
    bool exitSent_ = false;
    bool mouseDown_ = false;
    float lastX_ = 0, lastY_ = 0;  // where the mouse's touch was last inside the window
    unsigned framesThisSecond_ = 0;
    unsigned long long secondStartedMs_ = 0;
    void Touch(int phase, int id, float x, float y);
    void Pause(bool* paused, bool pause, const char* why);
};
