// Back and menu key presses to their listeners.
#include <algorithm>

#include "eng/Services.h"

namespace eng {
namespace {

template <typename Entries>
void Dispatch(const Entries& entries, bool menu) {
    // Listeners may come and go during dispatch; one removed meanwhile is not called.
    const Entries snapshot = entries;
    for (const auto& entry : snapshot) {
        if (entry.menu != menu) continue;
        const bool stillListening = std::any_of(entries.begin(), entries.end(),
                                                [&entry](const auto& e) { return e.id == entry.id; });
        if (stillListening) entry.listener();
    }
}

}  // namespace

int KeypadDispatcher::addMenuListener(Listener listener) {
    const int id = nextId_++;
    entries_.push_back(Entry{id, true, std::move(listener)});
    return id;
}

int KeypadDispatcher::addBackListener(Listener listener) {
    const int id = nextId_++;
    entries_.push_back(Entry{id, false, std::move(listener)});
    return id;
}

void KeypadDispatcher::removeListener(int id) {
    std::erase_if(entries_, [id](const Entry& e) { return e.id == id; });
}

void KeypadDispatcher::dispatchBackClicked() {
    Dispatch(entries_, false);
}

void KeypadDispatcher::dispatchMenuClicked() {
    Dispatch(entries_, true);
}

}  // namespace eng
