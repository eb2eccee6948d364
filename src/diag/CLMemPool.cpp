#include "diag/CLMemPool.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

#include "diag/Log.h"
#include "diag/PoolPoison.h"

namespace {

// Per thread and pool: at most this many classes are cached, each with at
// most kMaxCachedBlocks blocks and kCacheBytesPerClass bytes of them.
constexpr uint32_t kMaxCachedClasses = 12;
constexpr uint32_t kMaxCachedBlocks = 64;
constexpr size_t kCacheBytesPerClass = 256 * 1024;
// Pools one thread keeps caches for at once.
constexpr int kPoolsPerThread = 4;

struct Header {
    uint32_t index;
    uint32_t owner;  // the thread ordinal whose cache handed it out, 0 for none
};
static_assert(sizeof(Header) <= CLMemPool::kHeaderBytes, "the header fits before the block");

inline void WriteHeader(void* header, uint32_t index, uint32_t owner) {
    const Header value{index, owner};
    std::memcpy(header, &value, sizeof value);
}

inline Header ReadHeader(const void* block) {
    Header value;
    std::memcpy(&value, static_cast<const char*>(block) - CLMemPool::kHeaderBytes, sizeof value);
    return value;
}

std::atomic<uint64_t> g_nextPoolId{1};
std::atomic<uint32_t> g_nextThread{1};
// Bumped whenever a pool goes: threads then look for cache slots to reclaim.
std::atomic<uint64_t> g_poolsGone{0};

// The live pools by id. Held while a thread's cache goes back at its end, so
// a pool is never destroyed under it. Never destroyed: threads may end late.
std::mutex& LiveMutex() {
    static auto* mutex = new std::mutex;
    return *mutex;
}
std::unordered_map<uint64_t, CLMemPool*>& LivePools() {
    static auto* pools = new std::unordered_map<uint64_t, CLMemPool*>;
    return *pools;
}

}  // namespace

struct CLMemPool::ClassCache {
    uint32_t count = 0;
    void* headers[kMaxCachedBlocks];
};

struct CLMemPool::ThreadCache {
    struct Slot {
        uint64_t poolId = 0;
        ClassCache classes[kMaxCachedClasses];
    };
    uint32_t thread = g_nextThread.fetch_add(1, std::memory_order_relaxed);
    uint64_t goneSeen = 0;
    Slot slots[kPoolsPerThread];

    // Hands every cached block of a live pool back to it.
    void ReturnAll() {
        std::lock_guard<std::mutex> lock(LiveMutex());
        for (Slot& slot : slots) {
            if (slot.poolId == 0) continue;
            auto found = LivePools().find(slot.poolId);
            if (found != LivePools().end()) {
                for (uint32_t i = 0; i < kMaxCachedClasses; ++i) {
                    ClassCache& cache = slot.classes[i];
                    if (cache.count != 0) found->second->ReturnBlocks(i, cache.headers, cache.count);
                    cache.count = 0;
                }
            }
            slot.poolId = 0;
        }
    }

    // Frees the slots of pools that are gone (their blocks went with them).
    void ReclaimGone() {
        std::lock_guard<std::mutex> lock(LiveMutex());
        for (Slot& slot : slots) {
            if (slot.poolId != 0 && LivePools().count(slot.poolId) == 0) {
                slot.poolId = 0;
                for (ClassCache& cache : slot.classes) cache.count = 0;
            }
        }
    }
};

namespace {

// The pointer is read on every Alloc and Free: initial-exec keeps that a
// plain load inside the shared library. The owner below gives it back at
// thread end.
thread_local CLMemPool::ThreadCache* t_cache __attribute__((tls_model("initial-exec"))) = nullptr;

struct CacheOwner {
    ~CacheOwner();
};
thread_local CacheOwner t_cacheOwner;

CacheOwner::~CacheOwner() {
    if (t_cache == nullptr) return;
    t_cache->ReturnAll();
    delete t_cache;
    t_cache = nullptr;
}

}  // namespace

CLMemPool::CLMemPool(const char* name)
    : name_(name != nullptr ? name : ""), id_(g_nextPoolId.fetch_add(1, std::memory_order_relaxed)) {
    std::lock_guard<std::mutex> lock(LiveMutex());
    LivePools()[id_] = this;
}

CLMemPool::~CLMemPool() {
    {
        std::lock_guard<std::mutex> lock(LiveMutex());
        LivePools().erase(id_);
    }
    g_poolsGone.fetch_add(1, std::memory_order_release);
}

bool CLMemPool::Init(const uint32_t* sizes, uint32_t count, uint16_t blocksPerChunk) {
    if (count_ != 0) {
        CCLog(1, "CLMemPool %s: Init called twice", name_.c_str());
        return false;
    }
    if (sizes == nullptr || count == 0) return false;
    for (uint32_t i = 1; i < count; ++i) {
        if (sizes[i] <= sizes[i - 1]) {
            CCLog(1, "CLMemPool %s: size classes must ascend", name_.c_str());
            return false;
        }
    }
    capacities_.assign(sizes, sizes + count);
    classes_ = std::make_unique<SizeClass[]>(count);
    cacheLimit_.assign(count, 0);
    for (uint32_t i = 0; i < count; ++i) {
        classes_[i].pool = std::make_unique<MemPoolEx>(sizes[i] + kHeaderBytes, blocksPerChunk, name_.c_str());
        const size_t byBytes = kCacheBytesPerClass / (sizes[i] + kHeaderBytes);
        cacheLimit_[i] = static_cast<uint32_t>(std::min<size_t>(byBytes, kMaxCachedBlocks));
        // Classes are cached up to the first whose blocks are too large to keep two of.
        if (i == cached_ && i < kMaxCachedClasses && cacheLimit_[i] >= 2) cached_ = i + 1;
    }
    count_ = count;
    return true;
}

uint32_t CLMemPool::ClassIndex(size_t length) const {
    // Branch-free over a short list: random lengths would mispredict a search.
    uint32_t index = 0;
    for (uint32_t i = 0; i < count_; ++i) index += capacities_[i] < length;
    return index;
}

inline CLMemPool::ClassCache* CLMemPool::FindLocalCache(uint32_t index) const {
    if (index >= cached_) return nullptr;
    ThreadCache* cache = t_cache;
    if (cache == nullptr) return nullptr;
    for (ThreadCache::Slot& slot : cache->slots) {
        if (slot.poolId == id_) return &slot.classes[index];
    }
    return nullptr;
}

CLMemPool::ClassCache* CLMemPool::MakeLocalCache(uint32_t index) {
    if (index >= cached_) return nullptr;
    ThreadCache* cache = t_cache;
    if (cache == nullptr) {
        cache = new (std::nothrow) ThreadCache;
        if (cache == nullptr) return nullptr;
        t_cache = cache;
        (void)&t_cacheOwner;  // makes the owner, which gives the cache back at thread end
        cache->goneSeen = g_poolsGone.load(std::memory_order_acquire);
    }
    for (ThreadCache::Slot& slot : cache->slots) {
        if (slot.poolId == id_) return &slot.classes[index];
    }
    const uint64_t gone = g_poolsGone.load(std::memory_order_acquire);
    if (gone != cache->goneSeen) {
        cache->goneSeen = gone;
        cache->ReclaimGone();
    }
    for (ThreadCache::Slot& slot : cache->slots) {
        if (slot.poolId == 0) {
            slot.poolId = id_;
            return &slot.classes[index];
        }
    }
    return nullptr;  // this thread caches enough pools already: locked path
}

void CLMemPool::Refill(uint32_t index, ClassCache& cache) {
    const uint32_t batch = cacheLimit_[index] / 2;
    SizeClass& sizeClass = classes_[index];
    std::lock_guard<SpinMutex> lock(sizeClass.mutex);
    while (cache.count < batch) {
        void* header = sizeClass.pool->Alloc();
        if (header == nullptr) break;
        PoolPoison(static_cast<char*>(header) + kHeaderBytes, capacities_[index]);
        cache.headers[cache.count++] = header;
    }
}

void CLMemPool::ReturnBlocks(uint32_t index, void* const* headers, uint32_t count) {
    SizeClass& sizeClass = classes_[index];
    std::lock_guard<SpinMutex> lock(sizeClass.mutex);
    for (uint32_t i = 0; i < count; ++i) sizeClass.pool->Free(headers[i]);
}

void* CLMemPool::Alloc(size_t length) {
    const uint32_t index = ClassIndex(length);
    if (index >= count_) {
        void* header = length <= SIZE_MAX - kHeaderBytes ? std::malloc(length + kHeaderBytes) : nullptr;
        if (header == nullptr) return nullptr;
        WriteHeader(header, index, 0);
        return static_cast<char*>(header) + kHeaderBytes;
    }
    void* header = nullptr;
    uint32_t owner = 0;
    ClassCache* cache = FindLocalCache(index);
    if (cache == nullptr) cache = MakeLocalCache(index);
    if (cache != nullptr) {
        if (cache->count == 0) Refill(index, *cache);
        if (cache->count != 0) {
            header = cache->headers[--cache->count];
            PoolUnpoison(header, capacities_[index] + kHeaderBytes);
            owner = t_cache->thread;
        }
    }
    if (header == nullptr) {
        SizeClass& sizeClass = classes_[index];
        std::lock_guard<SpinMutex> lock(sizeClass.mutex);
        header = sizeClass.pool->Alloc();
    }
    if (header == nullptr) return nullptr;
    // The class's spare bytes stay out of bounds under AddressSanitizer.
    PoolPoison(static_cast<char*>(header) + kHeaderBytes + length, capacities_[index] - length);
    WriteHeader(header, index, owner);
    return static_cast<char*>(header) + kHeaderBytes;
}

void CLMemPool::Free(void* block) {
    if (block == nullptr) return;
    const Header header = ReadHeader(block);
    char* start = static_cast<char*>(block) - kHeaderBytes;
    if (header.index >= count_) {
        std::free(start);
        return;
    }
    if (header.owner != 0 && t_cache != nullptr && header.owner == t_cache->thread) {
        if (ClassCache* cache = FindLocalCache(header.index)) {
            const uint32_t limit = cacheLimit_[header.index];
            if (cache->count == limit) {
                // Keep half: a thread that frees in bursts still allocates from its cache.
                // The oldest go, the most recently used stay.
                const uint32_t keep = limit / 2;
                const uint32_t give = cache->count - keep;
                ReturnBlocks(header.index, cache->headers, give);
                std::memmove(cache->headers, cache->headers + give, keep * sizeof cache->headers[0]);
                cache->count = keep;
            }
            PoolPoison(block, capacities_[header.index]);
            cache->headers[cache->count++] = start;
            return;
        }
    }
    SizeClass& sizeClass = classes_[header.index];
    std::lock_guard<SpinMutex> lock(sizeClass.mutex);
    sizeClass.pool->Free(start);
}

uint32_t CLMemPool::ClassOf(const void* block) const { return ReadHeader(block).index; }

size_t CLMemPool::HeldBlocks(uint32_t index) {
    SizeClass& sizeClass = classes_[index];
    std::lock_guard<SpinMutex> lock(sizeClass.mutex);
    return sizeClass.pool->LiveBlocks();
}
