#pragma once
// Gives a class pooled allocation: derive class T from Pooled<T> and every
// `new T` takes a block from a process-wide MemPoolEx of sizeof(T) bytes. A
// derived class of another size falls back to the general heap, so it is never
// handed a block that is too small; the sized delete sends each block back to
// where it came from. The pool is made on first use and never destroyed, so
// objects may be freed from static destructors and atexit handlers.
//
// Pools are unlocked unless Locked is true; use a locked pool for objects that
// are made or freed off the GL thread. The pool is named after T::kPoolName
// when T declares one, else after T's type name.
//
// new returns null (and constructs nothing) when memory runs out. A class
// deriving from two pooled bases must say which pair it uses
// (using Pooled<X>::operator new; using Pooled<X>::operator delete;).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cxxabi.h>
#include <mutex>
#include <new>
#include <string>
#include <typeinfo>

#include "diag/MemPoolEx.h"

template <class T, uint16_t BlocksPerChunk = 8, bool Locked = false>
class Pooled {
public:
    static void* operator new(size_t size) noexcept {
        static_assert(alignof(T) <= alignof(std::max_align_t), "pool blocks are max_align_t aligned");
        if (size != sizeof(T)) return ::operator new(size, std::nothrow);
        Holder& holder = Get();
        if constexpr (Locked) {
            std::lock_guard<std::mutex> lock(holder.mutex);
            return holder.pool.Alloc();
        } else {
            return holder.pool.Alloc();
        }
    }

    static void operator delete(void* block, size_t size) noexcept {
        if (block == nullptr) return;
        if (size != sizeof(T)) {
            ::operator delete(block);
            return;
        }
        Holder& holder = Get();
        if constexpr (Locked) {
            std::lock_guard<std::mutex> lock(holder.mutex);
            holder.pool.Free(block);
        } else {
            holder.pool.Free(block);
        }
    }

    // The class's pool (for diagnostics and tests; lock it yourself when Locked).
    static MemPoolEx& Pool() { return Get().pool; }

private:
    struct Holder {
        explicit Holder(const std::string& name) : pool(sizeof(T), BlocksPerChunk, name.c_str()) {}
        MemPoolEx pool;
        std::mutex mutex;
    };

    static std::string PoolName() {
        if constexpr (requires { T::kPoolName; }) {
            return T::kPoolName;
        } else {
            int status = 0;
            char* readable = abi::__cxa_demangle(typeid(T).name(), nullptr, nullptr, &status);
            std::string name = status == 0 && readable != nullptr ? readable : typeid(T).name();
            std::free(readable);
            return name;
        }
    }

    // Deliberately leaked: nothing may free into a destroyed pool at exit.
    static Holder& Get() {
        static Holder* const holder = new Holder(PoolName());
        return *holder;
    }
};
