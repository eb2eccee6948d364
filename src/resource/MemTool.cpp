/*
 * Allocates and frees request buffers and keeps atomic totals of their lengths, without the extra
 * zero byte, so the difference is what is still held as long as len is left unchanged.
 */
#include "resource/MemTool.h"

#include <atomic>
#include <cstdlib>

#include "resource/ResLoadInfo.h"

namespace {
std::atomic<uint64_t> g_allocated{0};
std::atomic<uint64_t> g_freed{0};
}  // namespace

bool MemTool::MallocResLoadInfo(ResLoadInfo& info, int64_t len) {
    // The old pointer is dropped, not freed, so a record holding a buffer must pass through
    // FreeResLoadInfo first.
    info.data = nullptr;
    info.len = 0;
    if (len <= 0) return true;
    // Refusing UINT32_MAX itself keeps len + 1 within a 32-bit size_t.
    if (uint64_t(len) >= UINT32_MAX) return false;
    auto* data = static_cast<unsigned char*>(std::malloc(size_t(len) + 1));
    if (!data) return false;
    data[len] = 0;
    info.data = data;
    info.len = uint32_t(len);
    g_allocated += uint64_t(len);
    return true;
}

void MemTool::FreeResLoadInfo(ResLoadInfo& info) {
    // Whatever the result: a failed request may still hold its buffer.
    if (info.data) {
        std::free(info.data);
        g_freed += info.len;
    }
    info.data = nullptr;
    info.len = 0;
}

uint64_t MemTool::AllocatedBytes() { return g_allocated.load(); }

uint64_t MemTool::FreedBytes() { return g_freed.load(); }
