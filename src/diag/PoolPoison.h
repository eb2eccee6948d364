#pragma once
// Under AddressSanitizer the pools mark the bytes of free blocks, and the
// padding after every block, as unaddressable, so an overflow or a use after
// Free inside a chunk is caught like one on the general heap.
#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#define GAME_POOL_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define GAME_POOL_ASAN 1
#endif
#endif

#ifdef GAME_POOL_ASAN
#include <sanitizer/asan_interface.h>
inline void PoolPoison(const void* address, size_t bytes) { ASAN_POISON_MEMORY_REGION(address, bytes); }
inline void PoolUnpoison(const void* address, size_t bytes) { ASAN_UNPOISON_MEMORY_REGION(address, bytes); }
#else
inline void PoolPoison(const void*, size_t) {}
inline void PoolUnpoison(const void*, size_t) {}
#endif
