// Pooled objects freed while the process exits: from a singleton made before
// the pool existed, and from an atexit handler registered before it. A pool
// destroyed at exit would be freed into after its destruction; ours is never
// destroyed, so both children exit cleanly (AddressSanitizer would fail them).
#include <gtest/gtest.h>

#include <cstdlib>

#include "diag/Pooled.h"

namespace {

struct HeldBySingleton : Pooled<HeldBySingleton> {
    int value = 7;
};

// Made on first use, like the process-wide services, and destroyed at exit.
class Registry {
public:
    static Registry& Instance() {
        static Registry registry;
        return registry;
    }
    void Hold(HeldBySingleton* object) { held_ = object; }
    ~Registry() { delete held_; }

private:
    HeldBySingleton* held_ = nullptr;
};

TEST(PooledExitDeathTest, SingletonDestructorFreesIntoThePool) {
    EXPECT_EXIT(
        {
            Registry::Instance();  // exists before the pool is first used
            Registry::Instance().Hold(new HeldBySingleton);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

struct HeldByHandler : Pooled<HeldByHandler> {
    int value = 9;
};

HeldByHandler* g_heldByHandler = nullptr;

void FreeAtExit() { delete g_heldByHandler; }

TEST(PooledExitDeathTest, AtexitHandlerFreesIntoThePool) {
    EXPECT_EXIT(
        {
            std::atexit(FreeAtExit);  // registered before the pool exists
            g_heldByHandler = new HeldByHandler;
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
