// For the benchmark programs with their own report (no benchmark-library loop):
// they take the library's --benchmark_* flags as the others do, so one command
// line runs every program, and ignore them; anything else is refused.
#pragma once

#include <cstdio>
#include <cstring>

inline bool AcceptBenchmarkFlags(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--benchmark_", 12) == 0) continue;
        std::fprintf(stderr, "usage: %s [--benchmark_...]\n  unknown argument: %s\n", argv[0], argv[i]);
        return false;
    }
    return true;
}
