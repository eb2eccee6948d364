// The cost of the handler-call protocol against a bare lua_pcall of the same
// function in the same state, and the bit module against LuaJIT's own bit.
#include <benchmark/benchmark.h>

#include "eng/FrameDriver.h"
#include "script/LuaHeaders.h"
#include "script/ScriptHost.h"
#include "script/ScriptRegistry.h"

namespace {

const char* const kHandler = "function bench_handler(a, b, c) return a + b + c end";

// Pushes the global and pops it again once the reference is taken, so the stack is level and the
// caller keeps only the integer handle.
int RegisterHandler(ScriptHost* host) {
    lua_State* L = host->GetState();
    host->executeString(kHandler);
    lua_getglobal(L, "bench_handler");
    const int handler = ScriptRefFunction(L, -1);
    lua_pop(L, 1);
    return handler;
}

void BM_HandlerProtocol(benchmark::State& state) {
    ScriptHost* host = ScriptHost::GetSingleton();
    const int handler = RegisterHandler(host);
    int32_t result = 0;
    for (auto _ : state) {
        host->SaveStackTop();
        host->pushFunction(handler);
        // The letters before > describe the three arguments and the one after it the result: 1, 2
        // and 3.0 go in, and 6 comes back as an integer.
        host->CallFunctionInStackTop("bench", "iid>i", 1, 2, 3.0, &result);
        host->RestoreStackTop();
        benchmark::DoNotOptimize(result);
    }
    ScriptHost::DestroySingleton();
    eng::FrameDriver::destroy();
}

void BM_RawPcall(benchmark::State& state) {
    ScriptHost* host = ScriptHost::GetSingleton();
    lua_State* L = host->GetState();
    host->executeString(kHandler);
    lua_getglobal(L, "bench_handler");
    // luaL_ref pops the function itself, so no lua_pop follows here, unlike in RegisterHandler.
    const int ref = luaL_ref(L, LUA_REGISTRYINDEX);
    int32_t result = 0;
    for (auto _ : state) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
        lua_pushinteger(L, 1);
        lua_pushinteger(L, 2);
        lua_pushnumber(L, 3.0);
        // A call leaves exactly one value, the sum or an error message, so the single pop below
        // balances both outcomes; after an error, result keeps its former value.
        if (lua_pcall(L, 3, 1, 0) == 0) result = static_cast<int32_t>(lua_tointeger(L, -1));
        lua_pop(L, 1);
        benchmark::DoNotOptimize(result);
    }
    ScriptHost::DestroySingleton();
    eng::FrameDriver::destroy();
}

// The functions are bound to locals when the chunk runs, so the loop measures the bit table of the
// state that loaded it, without table lookups per turn. From s = 0, i = 1 gives 8, then 9 after
// bor; i = 2 gives 25, then 27.
const char* const kBitLoop =
    "local band, bor, bxor, lshift, rshift = bit.band, bit.bor, bit.bxor, bit.lshift, bit.rshift\n"
    "function bit_loop(n) local s = 0 for i = 1, n do s = bxor(s, band(lshift(i, 3), 0xff), rshift(i, 2)) "
    "s = bor(s, i) end return s end";

void RunBitLoop(benchmark::State& state, lua_State* L) {
    for (auto _ : state) {
        lua_getglobal(L, "bit_loop");
        // With 100,000 turns per call, the global lookup and the pcall around them hardly count.
        lua_pushinteger(L, 100000);
        lua_pcall(L, 1, 1, 0);
        benchmark::DoNotOptimize(lua_tonumber(L, -1));
        lua_pop(L, 1);
    }
}

void BM_BitLoopOurBit(benchmark::State& state) {
    ScriptHost* host = ScriptHost::GetSingleton();
    host->executeString(kBitLoop);
    RunBitLoop(state, host->GetState());
    ScriptHost::DestroySingleton();
    eng::FrameDriver::destroy();
}

void BM_BitLoopBuiltinBit(benchmark::State& state) {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    luaL_dostring(L, kBitLoop);
    RunBitLoop(state, L);
    lua_close(L);
}

}  // namespace

BENCHMARK(BM_HandlerProtocol);
BENCHMARK(BM_RawPcall);
BENCHMARK(BM_BitLoopOurBit)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BitLoopBuiltinBit)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
