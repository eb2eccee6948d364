// The fixed-size pool against glibc malloc/free with 64-byte blocks:
// 10,000 allocations then their frees in LIFO and in shuffled order, and
// random churn that keeps at least one chunk live. Also reported: ping-pong
// on an empty pool (every allocation makes a chunk, every free returns it),
// and the size-class pool from one and from eight threads against malloc.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <random>
#include <thread>
#include <vector>

#include "diag/CLMemPool.h"
#include "diag/MemPoolEx.h"

namespace {

// The LIFO, shuffled, churn and ping-pong runs are templates over an allocator type that takes the
// blocks per chunk in its constructor and offers Alloc() and Free(). Pool, malloc and ring
// therefore pass through identical loops at this block size.
constexpr size_t kBlock = 64;
// All of these blocks are live at once before the first free. At 64 per chunk that needs at least
// 157 chunks, at 8 it needs 1,250 and at 1,024 ten. Shuffled() holds indices below this count, so
// arrays it indexes must be this long.
constexpr int kCount = 10000;

struct PoolAllocator {
    explicit PoolAllocator(uint16_t perChunk) : pool(kBlock, perChunk, "bench") {}
    void* Alloc() { return pool.Alloc(); }
    void Free(void* block) { pool.Free(block); }
    MemPoolEx pool;
};

struct MallocAllocator {
    // The argument is ignored; it exists so the templates can construct every allocator the same
    // way.
    explicit MallocAllocator(uint16_t) {}
    void* Alloc() { return std::malloc(kBlock); }
    void Free(void* block) { std::free(block); }
};

// No allocator at all: blocks from a fixed ring. Its time is the loop's own.
struct LoopOnly {
    explicit LoopOnly(uint16_t) : ring(4096 * kBlock) {}
    // The mask wraps the counter, so call 4,096 returns block 0 again; the ring length must stay a
    // power of two and match it. A block can come round while still held, which is tolerable
    // because callers only write its first byte.
    void* Alloc() { return &ring[(next++ & 4095) * kBlock]; }
    void Free(void* block) { benchmark::DoNotOptimize(block); }
    std::vector<char> ring;
    size_t next = 0;
};

const std::vector<int>& Shuffled() {
    // Built once, on first use, from a fixed seed, so pool and malloc free their blocks in the
    // same order.
    static const std::vector<int> order = [] {
        std::vector<int> o(kCount);
        std::iota(o.begin(), o.end(), 0);
        std::shuffle(o.begin(), o.end(), std::mt19937(99));
        return o;
    }();
    return order;
}

template <class Allocator>
void BM_Lifo(benchmark::State& state) {
    Allocator allocator(static_cast<uint16_t>(state.range(0)));
    std::vector<void*> blocks(kCount);
    for (auto _ : state) {
        for (int i = 0; i < kCount; ++i) {
            blocks[i] = allocator.Alloc();
            // Writing to the block makes its memory part of the cost, as in real use.
            static_cast<char*>(blocks[i])[0] = 1;
        }
        for (int i = kCount - 1; i >= 0; --i) allocator.Free(blocks[i]);
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}

template <class Allocator>
void BM_Shuffled(benchmark::State& state) {
    Allocator allocator(static_cast<uint16_t>(state.range(0)));
    std::vector<void*> blocks(kCount);
    // Fetched before the timed loop, so building the permutation is not measured.
    const std::vector<int>& order = Shuffled();
    for (auto _ : state) {
        for (int i = 0; i < kCount; ++i) {
            blocks[i] = allocator.Alloc();
            static_cast<char*>(blocks[i])[0] = 1;
        }
        for (int i : order) allocator.Free(blocks[i]);
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}

// Between 1,000 and 3,000 blocks live: allocate or free a random one.
template <class Allocator>
void BM_Churn(benchmark::State& state) {
    Allocator allocator(static_cast<uint16_t>(state.range(0)));
    std::mt19937 random(5);
    // Random numbers are drawn ahead to keep the generator out of the timing. The length is a
    // power of two because the loop wraps its index with size - 1.
    std::vector<uint32_t> choices(1 << 16);
    for (uint32_t& c : choices) c = random();
    std::vector<void*> live;
    for (int i = 0; i < 2000; ++i) live.push_back(allocator.Alloc());
    size_t next = 0;
    for (auto _ : state) {
        uint32_t choice = choices[next++ & (choices.size() - 1)];
        // Below 1,000 it must grow and at 3,000 it must shrink; in between, the lowest bit
        // decides. A free at exactly 1,000 leaves 999, and the next step allocates again.
        bool grow = live.size() < 1000 || (live.size() < 3000 && (choice & 1));
        if (grow) {
            void* block = allocator.Alloc();
            static_cast<char*>(block)[0] = 1;
            live.push_back(block);
        } else {
            // Scales the upper 31 bits to an index without a division. With 2,000 live and choice
            // 0x80000000, 2^30 * 2000 >> 31 gives 1000. The result stays below live.size(), and
            // the bit that chose between growing and shrinking is not reused.
            size_t index = static_cast<size_t>((static_cast<uint64_t>(choice >> 1) * live.size()) >> 31);
            allocator.Free(live[index]);
            // Filling the gap with the last entry removes the block in constant time; order in
            // live does not matter.
            live[index] = live.back();
            live.pop_back();
        }
    }
    for (void* block : live) allocator.Free(block);
    state.SetItemsProcessed(state.iterations());
}

template <class Allocator>
void BM_PingPong(benchmark::State& state) {
    Allocator allocator(static_cast<uint16_t>(state.range(0)));
    for (auto _ : state) {
        void* block = allocator.Alloc();
        // Keeps the compiler from removing an allocation whose block is never used.
        benchmark::DoNotOptimize(block);
        allocator.Free(block);
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK_TEMPLATE(BM_Lifo, PoolAllocator)->Arg(64)->Arg(8)->Arg(1024)->ArgName("perChunk");
BENCHMARK_TEMPLATE(BM_Lifo, MallocAllocator)->Arg(0);
BENCHMARK_TEMPLATE(BM_Shuffled, PoolAllocator)->Arg(64)->Arg(8)->Arg(1024)->ArgName("perChunk");
BENCHMARK_TEMPLATE(BM_Shuffled, MallocAllocator)->Arg(0);
BENCHMARK_TEMPLATE(BM_Churn, PoolAllocator)->Arg(64)->Arg(8)->Arg(1024)->ArgName("perChunk");
BENCHMARK_TEMPLATE(BM_Churn, MallocAllocator)->Arg(0);
BENCHMARK_TEMPLATE(BM_Churn, LoopOnly)->Arg(0);
BENCHMARK_TEMPLATE(BM_PingPong, PoolAllocator)->Arg(64)->ArgName("perChunk");
BENCHMARK_TEMPLATE(BM_PingPong, MallocAllocator)->Arg(0);

// Each thread: 256 live buffers of 16 to 1,024 bytes, replaced at random.
template <class Alloc, class Free>
void ThreadWork(int seed, int64_t operations, Alloc alloc, Free free) {
    std::mt19937 random(seed);
    std::vector<void*> live(256, nullptr);
    for (int64_t i = 0; i < operations; ++i) {
        uint32_t choice = random();
        void*& slot = live[choice & 255];
        // Slots start null, so the free function passed in has to accept null.
        free(slot);
        // The low eight bits chose the slot, so the size comes from the rest: a remainder of 0 to
        // 1,008 gives 16 to 1,024 bytes.
        slot = alloc(16 + (choice >> 8) % 1009);
        static_cast<char*>(slot)[0] = 1;
    }
    for (void* block : live) free(block);
}

constexpr int64_t kThreadOperations = 200000;

// The network's "MsgMem" classes, 64 blocks per chunk.
void BM_Classes_CLMemPool(benchmark::State& state) {
    static const uint32_t sizes[] = {16, 32, 64, 128, 256, 512, 1024, 2048, 4096, 16384, 65536, 262144};
    CLMemPool pool("bench");
    // The 12 must match the number of entries in sizes. ThreadWork asks for at most 1,024 bytes,
    // so its requests fit within the first seven sizes.
    pool.Init(sizes, 12, 64);
    const int threads = static_cast<int>(state.range(0));
    for (auto _ : state) {
        std::vector<std::thread> workers;
        for (int t = 0; t < threads; ++t) {
            workers.emplace_back([&pool, t] {
                // The thread number is the seed, so the malloc variant replays the same slots and
                // sizes.
                ThreadWork(t, kThreadOperations, [&pool](size_t length) { return pool.Alloc(length); },
                           [&pool](void* block) { pool.Free(block); });
            });
        }
        for (std::thread& worker : workers) worker.join();
    }
    state.SetItemsProcessed(state.iterations() * threads * kThreadOperations);
}

void BM_Classes_Malloc(benchmark::State& state) {
    const int threads = static_cast<int>(state.range(0));
    for (auto _ : state) {
        std::vector<std::thread> workers;
        for (int t = 0; t < threads; ++t) {
            workers.emplace_back([t] {
                ThreadWork(t, kThreadOperations, [](size_t length) { return std::malloc(length); },
                           [](void* block) { std::free(block); });
            });
        }
        for (std::thread& worker : workers) worker.join();
    }
    state.SetItemsProcessed(state.iterations() * threads * kThreadOperations);
}

// The work happens in the worker threads while the benchmark thread waits in join, so wall time is
// what counts, not the caller's CPU time.
BENCHMARK(BM_Classes_CLMemPool)->Arg(1)->Arg(8)->ArgName("threads")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Classes_Malloc)->Arg(1)->Arg(8)->ArgName("threads")->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
