// Named notifications to observers on the GL thread.
#include <algorithm>

#include "eng/Services.h"

namespace eng {

NotificationCenter& NotificationCenter::shared() {
    static NotificationCenter* center = new NotificationCenter;
    return *center;
}

int NotificationCenter::addObserver(const std::string& name, Observer observer) {
    const int id = nextId_++;
    entries_.push_back(Entry{id, name, std::move(observer)});
    return id;
}

void NotificationCenter::removeObserver(int id) {
    std::erase_if(entries_, [id](const Entry& e) { return e.id == id; });
}

void NotificationCenter::postNotification(const std::string& name) {
    // Observers may come and go while it posts; one removed meanwhile is not called.
    const std::vector<Entry> snapshot = entries_;
    for (const Entry& entry : snapshot) {
        if (entry.name != name) continue;
        const bool stillObserving = std::any_of(entries_.begin(), entries_.end(),
                                                [&entry](const Entry& e) { return e.id == entry.id; });
        if (stillObserving) entry.observer(name);
    }
}

}  // namespace eng
