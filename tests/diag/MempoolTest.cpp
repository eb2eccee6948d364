// Fixed-size pools: slot order, chunk give-back, alignment, and the pooled
// class helper's choice between its pool and the general heap.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "diag/CLMemPool.h"
#include "diag/MemPoolEx.h"
#include "diag/PoolPoison.h"
#include "diag/Pooled.h"

namespace {

// Blocks are taken from MemPoolEx, CLMemPool and Pooled, and the tests check where each block came
// from, through slot numbers and the chunk, spare and live counts. A chunk is made when a block is
// needed, hands out its slots from the last to the first, and becomes a spare once its last live
// block is freed. The Pooled tests work on one static pool per class, so its counts carry over
// between uses within the process. The death tests are built only when GAME_POOL_ASAN is defined.
bool Aligned(const void* block) {
    return reinterpret_cast<uintptr_t>(block) % alignof(std::max_align_t) == 0;
}

TEST(MemPoolEx, EightBlockPoolHandsOutItsLastSlotFirst) {
    MemPoolEx pool(64, 8, "test");
    // Constructing the pool makes no chunk; the first Alloc does. With 8 slots the indexes then
    // run down from 7, so the second block gets 6.
    EXPECT_EQ(pool.ChunkCount(), 0u);
    void* first = pool.Alloc();
    EXPECT_EQ(pool.ChunkCount(), 1u);
    EXPECT_EQ(pool.SlotIndex(first), 7u);
    void* second = pool.Alloc();
    EXPECT_EQ(pool.SlotIndex(second), 6u);
    EXPECT_EQ(pool.ChunkCount(), 1u);
    pool.Free(second);
    pool.Free(first);
}

TEST(MemPoolEx, FreeingTheLastBlockOfAChunkReturnsTheChunk) {
    MemPoolEx pool(24, 4, "test");
    std::vector<void*> blocks;
    for (int i = 0; i < 4; ++i) blocks.push_back(pool.Alloc());
    EXPECT_EQ(pool.ChunkCount(), 1u);
    for (void* block : blocks) pool.Free(block);
    EXPECT_EQ(pool.ChunkCount(), 0u);
    EXPECT_EQ(pool.LiveBlocks(), 0u);
    void* again = pool.Alloc();
    EXPECT_EQ(pool.ChunkCount(), 1u);
    EXPECT_EQ(pool.SlotIndex(again), 3u);
    pool.Free(again);
    // Freeing null must leave the counts as they are.
    pool.Free(nullptr);
    EXPECT_EQ(pool.ChunkCount(), 0u);
}

TEST(MemPoolEx, FullChunkWithOneBlockFreedServesThatBlockNext) {
    MemPoolEx pool(64, 8, "test");
    std::vector<void*> first;
    for (int i = 0; i < 8; ++i) first.push_back(pool.Alloc());
    void* spill = pool.Alloc();  // the full chunk makes a second one
    EXPECT_EQ(pool.ChunkCount(), 2u);
    EXPECT_EQ(pool.SlotIndex(spill), 7u);
    // Slots count down, so first[3] sits in slot 7 - 3 = 4. The second chunk still has seven free
    // slots at this point, yet the next Alloc must reuse the slot just freed in the older chunk.
    pool.Free(first[3]);  // slot 4 of the first chunk
    void* next = pool.Alloc();
    EXPECT_EQ(next, first[3]);
    EXPECT_EQ(pool.ChunkCount(), 2u);
    for (void* block : first) pool.Free(block);
    pool.Free(spill);
    EXPECT_EQ(pool.ChunkCount(), 0u);
}

// An emptied chunk's memory serves again as a new chunk would (last slot
// first) and goes back to the heap once a whole later run of frees passed
// without it.
TEST(MemPoolEx, EmptiedChunkIsKeptForOneLaterFreeRunThenGivenBack) {
    MemPoolEx pool(32, 4, "test");
    void* ping = pool.Alloc();
    EXPECT_EQ(pool.SlotIndex(ping), 3u);
    pool.Free(ping);
    // ChunkCount leaves spares out: the emptied chunk moves from one count to the other, and the
    // next Alloc takes it back instead of making a new one.
    EXPECT_EQ(pool.ChunkCount(), 0u);
    EXPECT_EQ(pool.SpareCount(), 1u);
    void* pong = pool.Alloc();
    EXPECT_EQ(pool.SlotIndex(pong), 3u);
    EXPECT_EQ(pool.SpareCount(), 0u);
    pool.Free(pong);

    std::vector<void*> first;
    for (int i = 0; i < 4; ++i) first.push_back(pool.Alloc());
    void* second = pool.Alloc();  // a second chunk
    EXPECT_EQ(pool.ChunkCount(), 2u);
    // first[i] sits in slot 3 - i, so these frees release slots 2, 3, 1 and 0. The mixed order
    // matters for the later check that a reused chunk starts again at slot 3 and does not follow
    // the order of its old frees.
    pool.Free(first[1]);  // the first chunk in slot order 2, 1, 3 afterwards
    pool.Free(first[0]);
    pool.Free(first[2]);
    pool.Free(first[3]);
    pool.Free(second);
    EXPECT_EQ(pool.ChunkCount(), 0u);
    EXPECT_EQ(pool.SpareCount(), 2u);

    std::vector<void*> again;
    for (int i = 0; i < 4; ++i) again.push_back(pool.Alloc());
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(pool.SlotIndex(again[i]), 3 - i);  // as new
    // Four blocks fill exactly one chunk of four, so one of the two spares is in use and the other
    // still waits.
    EXPECT_EQ(pool.SpareCount(), 1u);
    for (void* block : again) pool.Free(block);
    EXPECT_EQ(pool.SpareCount(), 2u);

    // Both rounds need a single chunk, so the other spare stays untouched through them, and after
    // the second round only one spare may be left.
    void* one = pool.Alloc();  // a free run that uses only one chunk
    pool.Free(one);
    void* two = pool.Alloc();
    pool.Free(two);  // the run after it: the unused chunk has gone
    EXPECT_EQ(pool.SpareCount(), 1u);
    EXPECT_EQ(pool.ChunkCount(), 0u);
}

TEST(MemPoolEx, EveryBlockIsAlignedAndWhollyItsOwn) {
    // The sizes lie on and around multiples of 8 and 16, where rounding up for alignment could go
    // wrong. Twenty blocks also spread over several chunks for small counts: at 3 per chunk they
    // need 7.
    const size_t sizes[] = {1, 7, 8, 15, 16, 24, 40, 64, 100, 1000};
    const uint16_t perChunk[] = {1, 3, 8, 0};
    for (size_t size : sizes) {
        for (uint16_t count : perChunk) {
            SCOPED_TRACE(std::to_string(size) + " bytes, " + std::to_string(count) + " per chunk");
            MemPoolEx pool(size, count, "test");
            std::vector<unsigned char*> blocks;
            for (int i = 0; i < 20; ++i) {
                auto* block = static_cast<unsigned char*>(pool.Alloc());
                ASSERT_NE(block, nullptr);
                EXPECT_TRUE(Aligned(block));
                // Each block gets its own value, 1 to 20, over its full size, so two overlapping
                // blocks would show up as a wrong byte below.
                std::memset(block, i + 1, size);
                blocks.push_back(block);
            }
            for (size_t i = 0; i < blocks.size(); ++i) {
                // A block is checked just before its own free, when all earlier ones are already
                // freed, so a free that writes into a neighbouring block is noticed too.
                for (size_t byte = 0; byte < size; ++byte) ASSERT_EQ(blocks[i][byte], i + 1);
                pool.Free(blocks[i]);
            }
            EXPECT_EQ(pool.ChunkCount(), 0u);
        }
    }
}

// Random churn against a record of the live blocks: no block is handed out
// twice, and the pool never keeps an empty chunk.
TEST(MemPoolEx, ChurnNeverHandsOutALiveBlockAndKeepsNoEmptyChunk) {
    MemPoolEx pool(48, 16, "test");
    // The fixed seed gives the same sequence of steps on each run, so a failure can be repeated.
    std::mt19937 random(7);
    std::vector<void*> live;
    std::set<void*> liveSet;
    for (int step = 0; step < 20000; ++step) {
        // Below 300 live blocks a step allocates with a 60% chance, from 300 on with 40%, so the
        // count hovers around 300, or about 19 chunks of 16. An empty record forces an allocation,
        // which also keeps the modulo below from dividing by zero.
        bool grow = live.empty() || (random() % 100) < (live.size() < 300 ? 60u : 40u);
        if (grow) {
            void* block = pool.Alloc();
            ASSERT_TRUE(liveSet.insert(block).second);
            std::memset(block, 0xAB, 48);
            live.push_back(block);
        } else {
            size_t index = random() % live.size();
            pool.Free(live[index]);
            // The set entry must go before the next line overwrites live[index] with the last
            // element, or the wrong address would be erased.
            liveSet.erase(live[index]);
            live[index] = live.back();
            live.pop_back();
        }
        ASSERT_EQ(pool.LiveBlocks(), live.size());
        // The two bounds together: the chunks have room for all live blocks, and there are no more
        // chunks than blocks. With 17 live blocks, 2 to 17 chunks are accepted; with none live,
        // only 0.
        ASSERT_GE(pool.ChunkCount() * 16, live.size());
        ASSERT_LE(pool.ChunkCount(), live.size());
    }
    for (void* block : live) pool.Free(block);
    EXPECT_EQ(pool.ChunkCount(), 0u);
}

#ifdef GAME_POOL_ASAN
TEST(MemPoolExDeathTest, UseOfAFreedBlockIsCaughtUnderAddressSanitizer) {
    MemPoolEx pool(32, 8, "test");
    void* keep = pool.Alloc();  // keeps the chunk alive
    // The volatile pointer keeps the compiler from dropping the stray writes, which have no other
    // effect.
    auto* block = static_cast<volatile char*>(pool.Alloc());
    pool.Free(const_cast<char*>(block));
    // The write runs in a child process, so the pool in this process stays intact for the steps
    // that follow.
    EXPECT_DEATH(block[0] = 1, "use-after-poison");
    auto* live = static_cast<volatile char*>(pool.Alloc());
    EXPECT_DEATH(live[32] = 1, "use-after-poison");  // past the block's end
    pool.Free(const_cast<char*>(live));
    pool.Free(keep);
}

TEST(MemPoolExDeathTest, BytesPastTheAskedLengthOfASizeClassAreOutOfBounds) {
    const uint32_t sizes[] = {16, 64};
    CLMemPool pool("test");
    ASSERT_TRUE(pool.Init(sizes, 2, 8));
    // 40 bytes do not fit class 16, so the block comes from class 64. Bytes 0 to 39 may be
    // written; byte 40 lies inside the slot but past the length asked for, and must be caught.
    auto* block = static_cast<volatile char*>(pool.Alloc(40));  // class 64
    block[39] = 1;
    EXPECT_DEATH(block[40] = 1, "use-after-poison");
    pool.Free(const_cast<char*>(block));
}
#endif

// The virtual destructor matters for more than cleanup: it makes a delete through Base* pass the
// size of the real object, which tells pool blocks from heap blocks.
struct Base : Pooled<Base> {
    static constexpr const char* kPoolName = "Base";
    virtual ~Base() = default;
    int64_t value = 1;
};

// Adds a method but no data, so its size equals Base's and its objects come from Base's pool.
struct SameSize : Base {
    void Touch() { value = 2; }
};

struct Larger : Base {
    char extra[200];
};

TEST(Pooled, DerivedClassOfAnotherSizeUsesTheHeapAndGoesBackThere) {
    MemPoolEx& pool = Base::Pool();
    EXPECT_STREQ(pool.Name(), "Base");
    EXPECT_EQ(pool.BlockSize(), sizeof(Base));
    // The pool is shared by the whole process, so the test compares with the count at its start
    // and does not assume zero.
    size_t before = pool.LiveBlocks();

    Base* base = new Base;
    EXPECT_EQ(pool.LiveBlocks(), before + 1);
    Base* same = new SameSize;
    EXPECT_EQ(pool.LiveBlocks(), before + 2);
    auto* larger = new Larger;
    EXPECT_EQ(pool.LiveBlocks(), before + 2);
    std::memset(larger->extra, 0x5A, sizeof larger->extra);  // all of it is ours
    EXPECT_TRUE(Aligned(base));
    EXPECT_TRUE(Aligned(same));
    EXPECT_TRUE(Aligned(larger));

    Base* asBase = larger;
    delete asBase;  // the sized delete sees sizeof(Larger)
    delete same;
    delete base;
    EXPECT_EQ(pool.LiveBlocks(), before);
    Base* none = nullptr;
    delete none;
}

struct Unnamed : Pooled<Unnamed, 4> {
    double a = 0;
};

TEST(Pooled, PoolIsNamedAfterTheClassAndSharedByItsObjects) {
    EXPECT_EQ(std::string(Unnamed::Pool().Name()).find("Unnamed") != std::string::npos, true);
    EXPECT_EQ(Unnamed::Pool().BlocksPerChunk(), 4);
    std::vector<Unnamed*> objects;
    // Nine objects at four per chunk fill two chunks and start a third.
    for (int i = 0; i < 9; ++i) objects.push_back(new Unnamed);
    EXPECT_EQ(Unnamed::Pool().ChunkCount(), 3u);
    for (Unnamed* object : objects) {
        EXPECT_TRUE(Aligned(object));
        delete object;
    }
    EXPECT_EQ(Unnamed::Pool().ChunkCount(), 0u);
}

}  // namespace
