// Reference counting, process-unique object ids and the live-object registry.
#include "eng/Ref.h"
#include "eng/ErrorLog.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <unordered_map>

#include "eng/ScriptEngineProtocol.h"

namespace eng {
namespace {

// Ids start at 1 and are not reused; relaxed order is enough, since uniqueness needs just the
// atomic add.
std::atomic<uint64_t> g_nextObjectId{1};

struct LiveRegistry {
    std::mutex mutex;
    std::unordered_map<uint64_t, Ref*> objects;
};

// Never destroyed: objects may still die during static destruction.
LiveRegistry& Registry() {
    static LiveRegistry* registry = new LiveRegistry;
    return *registry;
}

}  // namespace

Ref::Ref() : objectId_(g_nextObjectId.fetch_add(1, std::memory_order_relaxed)) {
    LiveRegistry& registry = Registry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    registry.objects.emplace(objectId_, this);
}

Ref::~Ref() {
    // The script side must forget the object before its id stops resolving.
    if (ScriptEngineProtocol* engine = ScriptEngineManager::getScriptEngine()) {
        // Runs before the registry lock is taken: the mutex is not recursive, so an engine that
        // calls findLive from here would otherwise block on itself.
        engine->removeScriptObjectByCCObject(this);
    }
    LiveRegistry& registry = Registry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    registry.objects.erase(objectId_);
}

void Ref::retain() {
    ++refCount_;
}

void Ref::release() {
    // A surplus release is logged and dropped; without this check the count would be decremented
    // past zero.
    if (refCount_ == 0) {
        LogErrorf("eng::Ref: release of object %llu with no references left",
                     static_cast<unsigned long long>(objectId_));
        return;
    }
    if (--refCount_ == 0) {
        delete this;
    }
}

Ref* Ref::autorelease() {
    AutoreleasePool::current().add(this);
    return this;
}

// Ids of destroyed objects, or ones not given out yet, yield null. The pointer comes without a
// retain and the lock ends with the call, so the object lasts just as long as someone holds a
// reference.
Ref* Ref::findLive(uint64_t id) {
    LiveRegistry& registry = Registry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    auto it = registry.objects.find(id);
    return it == registry.objects.end() ? nullptr : it->second;
}

size_t Ref::liveCount() {
    LiveRegistry& registry = Registry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    return registry.objects.size();
}

}  // namespace eng
