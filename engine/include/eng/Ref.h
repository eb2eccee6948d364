#pragma once
// Reference-counted base object of the engine, with a per-frame autorelease pool.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace eng {

class Ref {
public:
    Ref();
    virtual ~Ref();
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;

    void retain();
    // Deletes the object when the count reaches zero. Virtual so that objects
    // whose owners keep their own reference (cached resources) see every
    // release, the pool's included.
    virtual void release();
    // Hands one reference to the current thread's pool, released when it drains.
    Ref* autorelease();
    unsigned retainCount() const { return refCount_; }

    // Unique for the life of the process, never reused (addresses are).
    uint64_t objectId() const { return objectId_; }
    // The live object with this id, or null once it died.
    static Ref* findLive(uint64_t id);
    static bool isLive(uint64_t id) { return findLive(id) != nullptr; }
    static size_t liveCount();

    // Name of the script type this object is pushed as.
    virtual const char* ScriptTypeName() const { return "Ref"; }
    // Per-frame update for scheduler targets.
    virtual void update(float dt) {}

    // Reference kept by the script layer (0 = none); the script engine owns its meaning.
    int scriptRef = 0;

private:
    unsigned refCount_ = 1;
    uint64_t objectId_;
};

// Thread-local pool; the GL thread's pool drains at the end of every main loop.
// A worker thread's pool is drained when the thread ends.
class AutoreleasePool {
public:
    static AutoreleasePool& current();
    void add(Ref* object);
    void drain();
    size_t size() const { return objects_.size(); }
    // Hands the entries over unreleased (the main thread's pool at process exit).
    void abandonTo(std::vector<Ref*>* keeper);

private:
    std::vector<Ref*> objects_;
};

}  // namespace eng
