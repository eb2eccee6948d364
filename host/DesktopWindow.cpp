/*
 * Opens an SDL window with a GLES2 context and turns its events into calls on the library's native
 * entry points. Open sets the hints and attributes, then creates window and context; Surface lends
 * out callbacks that work on that same window. Pump drains the SDL queue on each call and sends
 * pointer events through Touch and focus changes through Pause. Both write an "input" record
 * before the native call, so the record precedes whatever the call causes. The mouse state kept
 * between events makes sure a touch that was begun is ended or cancelled only once.
 */
#include "DesktopWindow.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <map>

#include "app/NativeEntry.h"
#include "eng/Recorder.h"

namespace {

constexpr int kKeyBack = 4;
constexpr int kKeyMenu = 82;
constexpr int kMouseTouchId = 0;
constexpr int kMaxTouchId = 15;

// The values index kPhaseNames, so both must keep the same order. The names are the same words the
// event script parser accepts.
enum Phase { kBegin, kMove, kEnd, kCancel };
const char* const kPhaseNames[] = {"touch-begin", "touch-move", "touch-end", "touch-cancel"};

// %g drops trailing zeros, so 480 is recorded as "480" and 320.5 as "320.5", where std::to_string
// would give "480.000000".
std::string Number(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

}  // namespace

// Defined here to keep SDL types out of the header. The destructor must stay in this file too,
// because unique_ptr needs the complete type to delete it.
struct DesktopWindow::Sdl {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    // Touch-screen fingers get ids 1-15, the mouse keeps 0.
    std::map<SDL_FingerID, int> fingers;
};

// Every failure after the object exists just returns null: the destructor then frees whatever was
// created and shuts SDL down. SDL's reason is copied into *error before that cleanup runs.
std::unique_ptr<DesktopWindow> DesktopWindow::Open(const WindowSettings& settings, std::string* error) {
    // GLES through EGL on the window's own display, whatever the headless
    // platform the environment names.
    SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "1");
    SDL_SetHint(SDL_HINT_OPENGL_ES_DRIVER, "1");
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // Without this SDL would also send made-up mouse events for a finger, and one finger would
    // arrive both as its own id and as touch 0.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    // A desktop's display only: without one SDL would fall back to drivers
    // that show nothing. SDL_VIDEODRIVER still overrides.
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    // The list is tried in order, so X11 is the second choice under Wayland. An empty
    // WAYLAND_DISPLAY counts as unset. The hint must be set before SDL_Init, which picks the
    // driver.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, wayland && *wayland ? "wayland,x11" : "x11");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        *error = SDL_GetError();
        return nullptr;
    }
    // The constructor is private, so make_unique cannot reach it.
    std::unique_ptr<DesktopWindow> self(new DesktopWindow());
    self->sdl_ = std::make_unique<Sdl>();
    self->settings_ = settings;
    // These attributes must precede SDL_CreateWindow, because the window's pixel format is chosen
    // from them.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN;
    if (settings.resizable) flags |= SDL_WINDOW_RESIZABLE;
    self->sdl_->window = SDL_CreateWindow(settings.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                          settings.width, settings.height, flags);
    if (!self->sdl_->window) {
        *error = SDL_GetError();
        return nullptr;
    }
    self->sdl_->context = SDL_GL_CreateContext(self->sdl_->window);
    if (!self->sdl_->context) {
        *error = SDL_GetError();
        return nullptr;
    }
    SDL_GL_SetSwapInterval(0);  // frames are paced by the frame driver, not the display
    self->secondStartedMs_ = SDL_GetTicks64();
    return self;
}

// The context goes before the window it draws to. SDL_Quit ends SDL for the whole process, so only
// one DesktopWindow can be alive at a time.
DesktopWindow::~DesktopWindow() {
    if (sdl_) {
        if (sdl_->context) SDL_GL_DeleteContext(sdl_->context);
        if (sdl_->window) SDL_DestroyWindow(sdl_->window);
    }
    SDL_Quit();
}

// The callbacks hold a bare this pointer, so the window must outlive the surface and any view
// built from it.
eng::HostSurface DesktopWindow::Surface() {
    eng::HostSurface surface;
    surface.makeCurrent = [this] {
        if (SDL_GL_GetCurrentContext() == sdl_->context) return true;
        return SDL_GL_MakeCurrent(sdl_->window, sdl_->context) == 0;
    };
    surface.present = [this] { SDL_GL_SwapWindow(sdl_->window); };
    surface.pixelSize = [this] {
        int width = 0, height = 0;
        SDL_GL_GetDrawableSize(sdl_->window, &width, &height);
        return eng::Size{static_cast<float>(width), static_cast<float>(height)};
    };
    // Read at call time, so SetKeepFrame still takes effect after the surface has been handed out.
    surface.keepFrame = [this] { return keepFrame_; };
    return surface;
}

void DesktopWindow::Touch(int phase, int id, float x, float y) {
    // Remembered so that a cancel, which has no usable position of its own, can be sent from the
    // last place the mouse touch was reported.
    if (id == kMouseTouchId) lastX_ = x, lastY_ = y;
    eng::Record("input", std::string(kPhaseNames[phase]) + " " + std::to_string(id) + " " + Number(x) + " " +
                             Number(y));
    switch (phase) {
        case kBegin: nativeTouchesBegin(1, &id, &x, &y); break;
        case kMove: nativeTouchesMove(1, &id, &x, &y); break;
        case kEnd: nativeTouchesEnd(1, &id, &x, &y); break;
        default: nativeTouchesCancel(1, &id, &x, &y); break;
    }
}

// The flag belongs to the caller and is not a counter: minimized followed by focus-lost gives one
// nativeOnPause, and the first gain after that resumes.
void DesktopWindow::Pause(bool* paused, bool pause, const char* why) {
    // A second loss while paused (or a second gain) is nothing to the game.
    if (*paused == pause) return;
    *paused = pause;
    eng::Record("input", std::string(pause ? "pause " : "resume ") + why);
    if (pause) nativeOnPause();
    else nativeOnResume();
}

void DesktopWindow::Pump(bool* paused, const std::function<void(int, int)>& onResize) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        switch (event.type) {
            case SDL_QUIT:
                // Closing again sends nothing more. Pump does not stop the program itself; it only
                // tells the game once and keeps draining events.
                if (!exitSent_) {
                    exitSent_ = true;
                    eng::Record("input", "close");
                    nativeExitGame();
                }
                break;
            case SDL_KEYDOWN: {
                // A held key counts as one press.
                if (event.key.repeat) break;
                const SDL_Keycode key = event.key.keysym.sym;
                if (key != SDLK_ESCAPE && key != SDLK_F1) break;  // the keypad has back and menu only
                const int code = key == SDLK_ESCAPE ? kKeyBack : kKeyMenu;
                eng::Record("input", "key " + std::to_string(code));
                nativeKeyDown(code);
                break;
            }
            case SDL_MOUSEBUTTONDOWN:
                // A press while touch 0 is already down is dropped, so a begin is never sent twice
                // for the same touch.
                if (event.button.button != SDL_BUTTON_LEFT || mouseDown_) break;
                mouseDown_ = true;
                Touch(kBegin, kMouseTouchId, static_cast<float>(event.button.x), static_cast<float>(event.button.y));
                break;
            case SDL_MOUSEMOTION: {
                if (!mouseDown_) break;
                // A pressed button keeps the pointer grabbed, so leaving shows
                // as a move outside the window: a finger sliding off the screen.
                int w = 0, h = 0;
                SDL_GetWindowSize(sdl_->window, &w, &h);
                const float x = static_cast<float>(event.motion.x), y = static_cast<float>(event.motion.y);
                // Valid positions run from 0 to size minus 1: in a window 960 wide, x = 960 is
                // already outside. The touch is then cancelled at its last inside position, and
                // clearing mouseDown_ makes later moves and the button release do nothing until a
                // new press.
                const bool outside = event.motion.x < 0 || event.motion.y < 0 || event.motion.x >= w || event.motion.y >= h;
                if (outside) mouseDown_ = false;
                Touch(outside ? kCancel : kMove, kMouseTouchId, outside ? lastX_ : x, outside ? lastY_ : y);
                break;
            }
            case SDL_MOUSEBUTTONUP:
                if (event.button.button != SDL_BUTTON_LEFT || !mouseDown_) break;
                mouseDown_ = false;
                Touch(kEnd, kMouseTouchId, static_cast<float>(event.button.x), static_cast<float>(event.button.y));
                break;
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP: {
                int w = 0, h = 0;
                SDL_GetWindowSize(sdl_->window, &w, &h);
                // SDL gives finger positions as fractions of the window, so 0.5 in a window 960
                // wide becomes 480, the same units as the mouse.
                const float x = event.tfinger.x * w, y = event.tfinger.y * h;
                auto found = sdl_->fingers.find(event.tfinger.fingerId);
                if (event.type == SDL_FINGERDOWN) {
                    if (found != sdl_->fingers.end()) break;
                    int id = 1;
                    // Finds the lowest free id by rescanning the held fingers for each candidate.
                    // With 1 and 3 held, 1 is taken, 2 is not, and the new finger gets 2. With all
                    // fifteen held, id ends at 16.
                    for (bool taken = true; taken && id <= kMaxTouchId;) {
                        taken = false;
                        for (const auto& finger : sdl_->fingers) taken = taken || finger.second == id;
                        if (taken) ++id;
                    }
                    // Such a finger never enters the map, so its later motion and release are
                    // ignored as well.
                    if (id > kMaxTouchId) break;  // more fingers than the shell has ids
                    sdl_->fingers[event.tfinger.fingerId] = id;
                    Touch(kBegin, id, x, y);
                } else if (found != sdl_->fingers.end()) {
                    const int id = found->second;
                    // The id is copied out first because erase invalidates found. From here on the
                    // next new finger may reuse it.
                    if (event.type == SDL_FINGERUP) sdl_->fingers.erase(found);
                    Touch(event.type == SDL_FINGERUP ? kEnd : kMove, id, x, y);
                }
                break;
            }
            case SDL_WINDOWEVENT:
                switch (event.window.event) {
                    case SDL_WINDOWEVENT_LEAVE:
                        // Does nothing if a move outside has already cancelled the touch. Clearing
                        // the flag keeps a later button release from ending it again.
                        if (mouseDown_) {
                            mouseDown_ = false;
                            Touch(kCancel, kMouseTouchId, lastX_, lastY_);
                        }
                        break;
                    case SDL_WINDOWEVENT_FOCUS_LOST: Pause(paused, true, "focus-lost"); break;
                    case SDL_WINDOWEVENT_MINIMIZED: Pause(paused, true, "minimized"); break;
                    case SDL_WINDOWEVENT_FOCUS_GAINED: Pause(paused, false, "focus-gained"); break;
                    case SDL_WINDOWEVENT_RESTORED: Pause(paused, false, "restored"); break;
                    case SDL_WINDOWEVENT_SIZE_CHANGED: {
                        if (!settings_.resizable) break;
                        int width = 0, height = 0;
                        SDL_GL_GetDrawableSize(sdl_->window, &width, &height);
                        // The game runs in landscape: a portrait size is not passed on.
                        if (width <= 0 || height <= 0 || height > width) break;
                        eng::Record("input", "resize " + std::to_string(width) + " " + std::to_string(height));
                        onResize(width, height);
                        break;
                    }
                    default: break;
                }
                break;
            default: break;
        }
    }
}

void DesktopWindow::CountFrame() {
    ++framesThisSecond_;
    const unsigned long long now = SDL_GetTicks64();
    // The second closes on the first frame at or after 1000 ms, and that frame is counted. With a
    // start at 5000, a frame at 5990 only adds to the count, while one at 6004 updates the title
    // and starts the next second at 6004.
    if (now - secondStartedMs_ < 1000) return;
    const std::string title = settings_.title + " — " + std::to_string(framesThisSecond_) + " fps";
    SDL_SetWindowTitle(sdl_->window, title.c_str());
    framesThisSecond_ = 0;
    secondStartedMs_ = now;
}
