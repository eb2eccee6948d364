// Critical lines may raise a message box, but only the GL thread may show one:
// boxes asked for elsewhere wait in a queue that the GL thread drains each frame.
#include <atomic>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

#include "diag/Log.h"

namespace {

struct PendingBox {
    std::string text;
    std::string title;
};

struct MessageBoxState {
    std::mutex mutex;
    std::function<void(const std::string&, const std::string&)> hook;
    std::deque<PendingBox> queue;
    std::atomic<std::thread::id> glThread{};
};

// Never destroyed: worker threads may still log while statics are torn down.
MessageBoxState& State() {
    static MessageBoxState* state = new MessageBoxState;
    return *state;
}

// A hook that itself logs a critical line must not open boxes without end.
thread_local bool insideHook = false;

void CallHook(const std::string& text, const std::string& title) {
    std::function<void(const std::string&, const std::string&)> hook;
    {
        std::lock_guard<std::mutex> lock(State().mutex);
        hook = State().hook;
    }
    if (!hook || insideHook) return;
    insideHook = true;
    hook(text, title);
    insideHook = false;
}

}  // namespace

void SetLogMessageBoxHook(std::function<void(const std::string& text, const std::string& title)> hook) {
    std::lock_guard<std::mutex> lock(State().mutex);
    State().hook = std::move(hook);
}

void SetLogGLThread() { State().glThread.store(std::this_thread::get_id()); }

void ShowLogMessageBox(const std::string& text, const std::string& title) {
    MessageBoxState& state = State();
    if (state.glThread.load() == std::this_thread::get_id()) {
        CallHook(text, title);
        return;
    }
    std::lock_guard<std::mutex> lock(state.mutex);
    if (state.queue.size() >= kMaxQueuedLogMessageBoxes) return;
    state.queue.push_back({text, title});
}

size_t QueuedLogMessageBoxes() {
    std::lock_guard<std::mutex> lock(State().mutex);
    return State().queue.size();
}

void DrainLogMessageBoxes() {
    std::deque<PendingBox> boxes;
    {
        std::lock_guard<std::mutex> lock(State().mutex);
        boxes.swap(State().queue);
    }
    for (const PendingBox& box : boxes) CallHook(box.text, box.title);
}
