#pragma once
// The GL view over EGL: a headless GLES2 context (Mesa, EGL_PLATFORM=surfaceless)
// rendering into a framebuffer the size of the frame; or a view over a window
// surface its host owns, drawing into that window's default framebuffer.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "eng/DrawTypes.h"
#include "eng/Geometry.h"

namespace eng {

// A window surface with a current-able GLES2 context, as a host hands it to a
// view: the view never learns what kind of window it is.
struct HostSurface {
    std::function<bool()> makeCurrent;  // makes the window's context current; false on failure
    std::function<void()> present;      // shows the frame drawn into the default framebuffer
    std::function<Size()> pixelSize;    // the drawable's size in pixels
    // Asked before each present: true keeps a copy of that frame for readPixels
    // (a presented back buffer is undefined afterwards). May be empty: never.
    std::function<bool()> keepFrame;
};

class GLView {
public:
    // Creates an RGBA8888 context with depth and stencil and a frame-sized
    // framebuffer as the default target. Null with *error set on failure.
    static std::unique_ptr<GLView> createHeadless(int width, int height, std::string* error);
    // A view over the host's surface, its frame the surface's pixel size. Null
    // with *error set when the surface cannot be made current.
    static std::unique_ptr<GLView> createOnSurface(HostSurface surface, std::string* error);
    // The process's view, as the shell's renderer would hold it (not owned).
    static GLView* shared();
    static void setShared(GLView* view);
    // Identifies the GL context made current last (each view's context has its
    // own, never reused): caches of GL objects and state (programs, textures,
    // buffers) compare it to know when to rebuild.
    static uint64_t contextSerial();
    ~GLView();

    // Resizes the framebuffer (over a host surface: follows the window's new size).
    void setFrameSize(float width, float height);
    Size getFrameSize() const { return frameSize_; }
    // Policy 1 fills the whole screen: scale = max(frame w / w, frame h / h).
    void setDesignResolutionSize(float width, float height, int policy);
    Size getDesignResolutionSize() const { return designSize_; }
    float getScaleX() const { return scaleX_; }
    float getScaleY() const { return scaleY_; }
    // Where the design area lands in the frame, in frame pixels from the
    // bottom-left (the whole frame without a design resolution).
    Rect getViewportRect() const;
    // The screen's dots per inch: the shell's EngineHelper.getDPI, asked once
    // and kept; 160 when the shell has no answer or answers 0 or less.
    float getDPI();
    // Called with the view when it is created and whenever its design resolution
    // or frame size changes (the render queue's scissor mapping follows it).
    // One listener.
    static void setDesignListener(std::function<void(const GLView&)> listener);
    // Binds the frame framebuffer and sets the viewport.
    void makeCurrent();
    // Finishes the frame; over a host surface, presents it.
    void swapBuffers();
    // The frame as RGBA8, top row first (over a host surface: the last frame kept
    // at its present, else the one being drawn).
    bool readPixels(std::vector<uint8_t>* rgba) const;

private:
    GLView() = default;
    struct Egl;
    std::unique_ptr<Egl> egl_;
    std::unique_ptr<HostSurface> surface_;
    std::vector<uint8_t> keptFrame_;  // over a host surface: RGBA8, top row first
    Size keptSize_;
    Size frameSize_;
    Size designSize_;
    float scaleX_ = 1, scaleY_ = 1;
    int policy_ = 1;
    float dpi_ = 0;  // 0: not asked yet
    uint64_t serial_ = 0;
    void createFramebuffer();
};

// Reads width x height RGBA8 pixels of the bound framebuffer, top row first
// (GL hands the bottom row first). False on a GL error.
bool ReadBoundFramebuffer(int width, int height, std::vector<uint8_t>* rgba);

// Writes RGBA8 pixels (top row first) as a PNG file.
bool SavePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba);

}  // namespace eng
