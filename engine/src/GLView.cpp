// The headless GL view: a GLES2 context on Mesa's surfaceless EGL platform,
// drawing into a framebuffer object the size of the frame.
#include "eng/GLView.h"
#include "eng/ErrorLog.h"
#include "eng/GLStateCache.h"
#include "eng/ShellBridge.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace eng {
namespace {

// Not owned: setShared stores a plain pointer, and the destructor clears it if it points at the
// dying view.
GLView* g_sharedView = nullptr;

// Allocated once and never freed, so it can still be called while other static objects are
// destroyed at exit. An empty function means no listener.
std::function<void(const GLView&)>& DesignListener() {
    static std::function<void(const GLView&)>* listener = new std::function<void(const GLView&)>;
    return *listener;
}
std::atomic<uint64_t> g_contextSerial{0};  // the serial of the context made current last
// The highest serial handed out, kept apart from the current one because that can step back. With
// views 1 and 2 alive, making view 1 current sets the current serial to 1, yet the next view must
// get 3.
std::atomic<uint64_t> g_lastSerial{0};

// Matches whole words in a space-separated list: EGL_KHR_image is not found in a list that holds
// just EGL_KHR_image_base. A null list, as from a failed query, has no extensions.
bool HasExtension(const char* list, const char* name) {
    if (!list) return false;
    const size_t length = std::strlen(name);
    for (const char* at = list; (at = std::strstr(at, name)) != nullptr; at += length) {
        const bool startsWord = at == list || at[-1] == ' ';
        const bool endsWord = at[length] == '\0' || at[length] == ' ';
        if (startsWord && endsWord) return true;
    }
    return false;
}

// Tries the surfaceless platform through the core entry point, then through the EXT one, and falls
// back to the default display. A step that is missing or gives no display leads to the next.
EGLDisplay OpenDisplay() {
    const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (HasExtension(clientExtensions, "EGL_MESA_platform_surfaceless")) {
        auto getPlatformDisplay =
            reinterpret_cast<PFNEGLGETPLATFORMDISPLAYPROC>(eglGetProcAddress("eglGetPlatformDisplay"));
        if (getPlatformDisplay) {
            EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
            if (display != EGL_NO_DISPLAY) return display;
        }
        auto getPlatformDisplayExt =
            reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (getPlatformDisplayExt) {
            EGLDisplay display = getPlatformDisplayExt(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
            if (display != EGL_NO_DISPLAY) return display;
        }
    }
    return eglGetDisplay(EGL_DEFAULT_DISPLAY);
}

// A config with a pbuffer (for the fallback) if there is one, else any ES2 config.
bool ChooseConfig(EGLDisplay display, EGLConfig* config, bool* canPbuffer) {
    // The first pass insists on pbuffer support, the second accepts any surface type. The bit
    // sizes are minimums, so a config may have more.
    for (EGLint surfaceType : {EGLint(EGL_PBUFFER_BIT), EGLint(EGL_DONT_CARE)}) {
        const EGLint attributes[] = {EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8,
                                     EGL_DEPTH_SIZE, 24, EGL_STENCIL_SIZE, 8,
                                     EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT,
                                     EGL_SURFACE_TYPE, surfaceType, EGL_NONE};
        EGLint count = 0;
        if (eglChooseConfig(display, attributes, config, 1, &count) && count > 0) {
            *canPbuffer = surfaceType == EGL_PBUFFER_BIT;
            return true;
        }
    }
    return false;
}

}  // namespace

// The EGL handles and GL names of a headless view; egl_ stays empty in a view on a host surface. A
// name of 0 means not created.
struct GLView::Egl {
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
    EGLSurface surface = EGL_NO_SURFACE;  // a 1x1 pbuffer when surfaceless contexts are missing
    // Tells the destructor whether the display may be used at all.
    bool initialized = false;
    GLuint framebuffer = 0;
    GLuint colorBuffer = 0;
    GLuint colorTexture = 0;
    GLuint depthStencilBuffer = 0;
    GLuint depthBuffer = 0;
    GLuint stencilBuffer = 0;

    // Needs this view's context to be current. Names are zeroed after deletion, so a repeated call
    // does nothing more.
    void deleteFramebuffer() {
        if (framebuffer) glDeleteFramebuffers(1, &framebuffer);
        for (GLuint* buffer : {&colorBuffer, &depthStencilBuffer, &depthBuffer, &stencilBuffer}) {
            if (*buffer) glDeleteRenderbuffers(1, buffer);
            *buffer = 0;
        }
        // Through the state cache: GL hands the name out again, and a cache
        // that still saw it bound would skip binding the new texture.
        if (colorTexture) GLStateCache::deleteTexture(colorTexture);
        framebuffer = colorTexture = 0;
    }
};

std::unique_ptr<GLView> GLView::createHeadless(int width, int height, std::string* error) {
    // Each early return destroys the half-built view, and its destructor frees the EGL and GL
    // objects made by then.
    auto fail = [error](const char* reason) -> std::unique_ptr<GLView> {
        if (error) *error = reason;
        return nullptr;
    };
    if (width <= 0 || height <= 0) return fail("bad frame size");

    std::unique_ptr<GLView> view(new GLView());
    view->egl_ = std::make_unique<Egl>();
    Egl& egl = *view->egl_;

    egl.display = OpenDisplay();
    if (egl.display == EGL_NO_DISPLAY) return fail("no EGL display");
    if (!eglInitialize(egl.display, nullptr, nullptr)) return fail("eglInitialize failed");
    egl.initialized = true;
    if (!eglBindAPI(EGL_OPENGL_ES_API)) return fail("eglBindAPI failed");

    EGLConfig config = nullptr;
    bool canPbuffer = false;
    if (!ChooseConfig(egl.display, &config, &canPbuffer)) return fail("no GLES2 config");

    const EGLint contextAttributes[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    egl.context = eglCreateContext(egl.display, config, EGL_NO_CONTEXT, contextAttributes);
    if (egl.context == EGL_NO_CONTEXT) return fail("eglCreateContext failed");

    bool current = false;
    // Without this extension a context needs a surface, so a 1x1 pbuffer stands in. Drawing goes
    // to the framebuffer object either way, so the pbuffer's size does not matter.
    if (HasExtension(eglQueryString(egl.display, EGL_EXTENSIONS), "EGL_KHR_surfaceless_context")) {
        current = eglMakeCurrent(egl.display, EGL_NO_SURFACE, EGL_NO_SURFACE, egl.context);
    }
    if (!current && canPbuffer) {
        const EGLint pbufferAttributes[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
        egl.surface = eglCreatePbufferSurface(egl.display, config, pbufferAttributes);
        if (egl.surface != EGL_NO_SURFACE) {
            current = eglMakeCurrent(egl.display, egl.surface, egl.surface, egl.context);
        }
    }
    if (!current) return fail("eglMakeCurrent failed");
    // Serials start at 1; 0 means no context has been current. The new serial is published before
    // createFramebuffer, whose texture calls go through the state cache and must not meet entries
    // of another context.
    view->serial_ = g_lastSerial.fetch_add(1) + 1;
    g_contextSerial.store(view->serial_);

    view->frameSize_ = Size{static_cast<float>(width), static_cast<float>(height)};
    view->createFramebuffer();
    if (!egl.framebuffer) return fail("framebuffer incomplete");
    // Binds the finished framebuffer and sets the viewport; the listener runs last and so sees a
    // usable view.
    view->makeCurrent();
    if (DesignListener()) DesignListener()(*view);
    return view;
}

std::unique_ptr<GLView> GLView::createOnSurface(HostSurface surface, std::string* error) {
    // The three callbacks are checked before makeCurrent is called as the last term of the chain.
    // keepFrame is optional and tested where it is used.
    if (!surface.makeCurrent || !surface.present || !surface.pixelSize || !surface.makeCurrent()) {
        if (error) *error = "the host surface cannot be made current";
        return nullptr;
    }
    const Size size = surface.pixelSize();
    if (size.width <= 0 || size.height <= 0) {
        if (error) *error = "bad frame size";
        return nullptr;
    }
    std::unique_ptr<GLView> view(new GLView());
    view->surface_ = std::make_unique<HostSurface>(std::move(surface));
    view->serial_ = g_lastSerial.fetch_add(1) + 1;
    g_contextSerial.store(view->serial_);
    view->frameSize_ = size;
    view->makeCurrent();
    if (DesignListener()) DesignListener()(*view);
    return view;
}

// Reads whatever framebuffer is bound as tightly packed RGBA, top row first. For 960x640 a row has
// 3840 bytes and the buffer 2457600. The vector is resized even when the read then fails.
bool ReadBoundFramebuffer(int width, int height, std::vector<uint8_t>* rgba) {
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    rgba->resize(rowBytes * height);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba->data());
    if (glGetError() != GL_NO_ERROR) return false;
    // GL hands the bottom row first.
    std::vector<uint8_t> row(rowBytes);
    // Swaps rows from the outside in: height 5 swaps 0 with 4 and 1 with 3, and row 2 stays.
    for (int top = 0, bottom = height - 1; top < bottom; ++top, --bottom) {
        uint8_t* a = rgba->data() + top * rowBytes;
        uint8_t* b = rgba->data() + bottom * rowBytes;
        std::memcpy(row.data(), a, rowBytes);
        std::memcpy(a, b, rowBytes);
        std::memcpy(b, row.data(), rowBytes);
    }
    return true;
}

GLView* GLView::shared() {
    return g_sharedView;
}

void GLView::setShared(GLView* view) {
    g_sharedView = view;
}

// Programs and the state cache compare this with the serial they saved, to learn that their GL
// names or values belong to another context.
uint64_t GLView::contextSerial() {
    return g_contextSerial.load();
}

GLView::~GLView() {
    if (g_sharedView == this) g_sharedView = nullptr;
    if (!egl_ || !egl_->initialized) return;
    Egl& egl = *egl_;
    if (egl.context != EGL_NO_CONTEXT) {
        // GL names can be deleted only with their own context current, and the serial has to
        // follow so that deleteTexture works on the matching cache.
        eglMakeCurrent(egl.display, egl.surface, egl.surface, egl.context);
        g_contextSerial.store(serial_);
        egl.deleteFramebuffer();
        // Released first, as EGL puts off destroying a context while it is current.
        eglMakeCurrent(egl.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(egl.display, egl.context);
    }
    if (egl.surface != EGL_NO_SURFACE) eglDestroySurface(egl.display, egl.surface);
    // The display stays initialised for the process: views share it, and
    // terminating it unloads Mesa's driver, stranding its one-time allocations.
}

void GLView::createFramebuffer() {
    Egl& egl = *egl_;
    egl.deleteFramebuffer();
    const GLsizei width = std::max(1, static_cast<int>(frameSize_.width));
    const GLsizei height = std::max(1, static_cast<int>(frameSize_.height));

    // Renderbuffers first; a texture and separate depth/stencil buffers as fallbacks.
    for (int attempt = 0; attempt < 4; ++attempt) {
        // Attempts 0 to 3 are: renderbuffer with packed depth and stencil, texture with packed,
        // renderbuffer with separate buffers, texture with separate buffers.
        const bool colorAsTexture = attempt & 1;
        const bool packedDepthStencil = attempt < 2;
        egl.deleteFramebuffer();
        glGenFramebuffers(1, &egl.framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, egl.framebuffer);
        if (colorAsTexture) {
            glGenTextures(1, &egl.colorTexture);
            GLStateCache::bindTexture2DN(0, egl.colorTexture);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            // Left bound, the colour target could be sampled while it is drawn into, which GL
            // leaves undefined.
            GLStateCache::bindTexture2DN(0, 0);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, egl.colorTexture, 0);
        } else {
            glGenRenderbuffers(1, &egl.colorBuffer);
            glBindRenderbuffer(GL_RENDERBUFFER, egl.colorBuffer);
            glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8_OES, width, height);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, egl.colorBuffer);
        }
        if (packedDepthStencil) {
            glGenRenderbuffers(1, &egl.depthStencilBuffer);
            glBindRenderbuffer(GL_RENDERBUFFER, egl.depthStencilBuffer);
            glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8_OES, width, height);
            // GLES2 has no combined attachment point, so the packed buffer is attached twice.
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, egl.depthStencilBuffer);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, egl.depthStencilBuffer);
        } else {
            glGenRenderbuffers(1, &egl.depthBuffer);
            glBindRenderbuffer(GL_RENDERBUFFER, egl.depthBuffer);
            glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24_OES, width, height);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, egl.depthBuffer);
            glGenRenderbuffers(1, &egl.stencilBuffer);
            glBindRenderbuffer(GL_RENDERBUFFER, egl.stencilBuffer);
            glRenderbufferStorage(GL_RENDERBUFFER, GL_STENCIL_INDEX8, width, height);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, egl.stencilBuffer);
        }
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) return;
        // Clears the errors of the failed attempt, which a later glGetError, as in
        // ReadBoundFramebuffer, would take for its own.
        while (glGetError() != GL_NO_ERROR) {
        }
    }
    // All four attempts failed. The name goes back to 0, which is how createHeadless sees the
    // failure.
    egl.deleteFramebuffer();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    LogErrorf("eng::GLView: no complete framebuffer for %dx%d", width, height);
}

void GLView::setFrameSize(float width, float height) {
    frameSize_ = Size{width, height};
    // The scales depend on the frame size, so a design already set is applied again; that call
    // notifies the listener itself, hence the else.
    if (designSize_.width > 0 && designSize_.height > 0) {
        setDesignResolutionSize(designSize_.width, designSize_.height, policy_);
    } else if (DesignListener()) {
        DesignListener()(*this);
    }
    if (surface_) {
        keptFrame_.clear();
        makeCurrent();  // the viewport of the new size
        return;
    }
    if (!egl_) return;
    makeCurrent();
    createFramebuffer();
    makeCurrent();  // the new framebuffer and its viewport
}

void GLView::setDesignResolutionSize(float width, float height, int policy) {
    if (width <= 0 || height <= 0) return;
    designSize_ = Size{width, height};
    policy_ = policy;
    // For a 1920x1080 frame and a 960x640 design, sx is 2 and sy 1.6875: exact fit uses both, show
    // all takes 1.6875 on both axes, no border takes 2.
    const float sx = frameSize_.width / width, sy = frameSize_.height / height;
    switch (policy) {
        case 0:  // exact fit: stretch
            scaleX_ = sx;
            scaleY_ = sy;
            break;
        case 2:  // show all: letterbox
            scaleX_ = scaleY_ = std::min(sx, sy);
            break;
        default:  // no border: fill, cropping the overflow
            scaleX_ = scaleY_ = std::max(sx, sy);
            break;
    }
    if (DesignListener()) DesignListener()(*this);
}

Rect GLView::getViewportRect() const {
    // A 960x640 design on a 1920x1080 frame becomes 1620x1080 at x 150 with scale 1.6875, leaving
    // bars at the sides; with scale 2 it becomes 1920x1280 at y -100, and the overflow falls
    // outside the frame. The int casts drop fractions toward zero.
    if (designSize_.width > 0 && designSize_.height > 0) {
        // The design area, scaled, centred on the frame.
        const float w = designSize_.width * scaleX_, h = designSize_.height * scaleY_;
        return Rect{static_cast<float>(static_cast<int>((frameSize_.width - w) / 2)),
                    static_cast<float>(static_cast<int>((frameSize_.height - h) / 2)),
                    static_cast<float>(static_cast<int>(w)), static_cast<float>(static_cast<int>(h))};
    }
    return Rect{0, 0, frameSize_.width, frameSize_.height};
}

float GLView::getDPI() {
    if (dpi_ > 0) return dpi_;
    constexpr float kDefaultDpi = 160;
    // Stored before asking, so the default holds for later calls too if there is no shell or no
    // usable answer.
    dpi_ = kDefaultDpi;
    if (ShellBridge* shell = ShellBridge::get()) {
        const auto answer = shell->CallStatic("EngineHelper", "getDPI", "()F", {});
        // Stays 0 for an answer of another type; the test below rejects 0, negatives, NaN and
        // infinity.
        double value = 0;
        if (answer) {
            if (auto* f = std::get_if<float>(&*answer)) value = *f;
            else if (auto* d = std::get_if<double>(&*answer)) value = *d;
            else if (auto* i = std::get_if<int32_t>(&*answer)) value = *i;
        }
        if (value > 0 && std::isfinite(value)) dpi_ = static_cast<float>(value);
    }
    return dpi_;
}

void GLView::setDesignListener(std::function<void(const GLView&)> listener) {
    DesignListener() = std::move(listener);
}

void GLView::makeCurrent() {
    if (surface_) {
        // The serial changes only if the host reports that it switched.
        if (surface_->makeCurrent()) g_contextSerial.store(serial_);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        const Rect viewport = getViewportRect();
        glViewport(static_cast<GLint>(viewport.x), static_cast<GLint>(viewport.y),
                   static_cast<GLsizei>(viewport.width), static_cast<GLsizei>(viewport.height));
        return;
    }
    if (!egl_) return;
    Egl& egl = *egl_;
    // The switch is skipped if the context is current already, but framebuffer and viewport are
    // set each time, since other code may have changed them.
    if (eglGetCurrentContext() != egl.context) {
        eglMakeCurrent(egl.display, egl.surface, egl.surface, egl.context);
        g_contextSerial.store(serial_);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, egl.framebuffer);
    const Rect viewport = getViewportRect();
    glViewport(static_cast<GLint>(viewport.x), static_cast<GLint>(viewport.y), static_cast<GLsizei>(viewport.width),
               static_cast<GLsizei>(viewport.height));
}

void GLView::swapBuffers() {
    if (surface_) {
        // The copy is taken before present, after which a window's back buffer need not hold the
        // frame any more.
        if (surface_->keepFrame && surface_->keepFrame()) {
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            keptSize_ = frameSize_;
            if (!ReadBoundFramebuffer(static_cast<int>(frameSize_.width), static_cast<int>(frameSize_.height), &keptFrame_))
                keptFrame_.clear();
        }
        surface_->present();
        return;
    }
    // No window to present to: finishing makes the frame readable.
    if (egl_) glFinish();
}

bool GLView::readPixels(std::vector<uint8_t>* rgba) const {
    if (surface_ && rgba) {
        // A kept frame is used only while its size equals the present frame size; otherwise the
        // host's framebuffer is read as it stands.
        if (!keptFrame_.empty() && keptSize_.width == frameSize_.width && keptSize_.height == frameSize_.height) {
            *rgba = keptFrame_;
            return true;
        }
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return ReadBoundFramebuffer(static_cast<int>(frameSize_.width), static_cast<int>(frameSize_.height), rgba);
    }
    if (!egl_ || !egl_->framebuffer || !rgba) return false;
    const Egl& egl = *egl_;
    // makeCurrent is not const, so the switch is done here; the viewport stays as it was, as
    // glReadPixels does not use it.
    if (eglGetCurrentContext() != egl.context) {
        eglMakeCurrent(egl.display, egl.surface, egl.surface, egl.context);
        g_contextSerial.store(serial_);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, egl.framebuffer);
    return ReadBoundFramebuffer(static_cast<int>(frameSize_.width), static_cast<int>(frameSize_.height), rgba);
}

}  // namespace eng
