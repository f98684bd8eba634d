/*
 * Replaces the global operator new and delete with versions built on malloc and free. The forms of
 * new go through Allocate or AllocateAligned, which call Count before asking for memory, so a
 * request that fails is counted too. The totals are never reset, so a caller measures an interval
 * by subtracting two readings.
 */
#include "bench/AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>
#include <thread>

namespace {

std::atomic<std::uint64_t> allocations{0};
std::atomic<std::uint64_t> offMainThread{0};

void Count() {
    // The first thread to allocate is the main thread; every other thread learns once that
    // it is not.
    static const std::thread::id mainThread = std::this_thread::get_id();
    thread_local const bool onMain = std::this_thread::get_id() == mainThread;
    // Relaxed order is enough: each add is atomic, so no count is lost, and no other data is
    // published through the counters.
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (!onMain) {
        offMainThread.fetch_add(1, std::memory_order_relaxed);
    }
}

void* Allocate(std::size_t size) {
    Count();
    // malloc(0) may return null, which would be taken here for a failure, so an empty request asks
    // for one byte.
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}

void* AllocateAligned(std::size_t size, std::align_val_t alignment) {
    Count();
    const auto align = static_cast<std::size_t>(alignment);
    // Rounds up to a multiple of the alignment: with align 64, size 100 gives 163 / 64 * 64 = 128.
    // Size 0 stays 0, so align bytes are requested instead.
    const std::size_t rounded = (size + align - 1) / align * align;
    if (void* p = std::aligned_alloc(align, rounded == 0 ? align : rounded)) {
        return p;
    }
    throw std::bad_alloc();
}

}  // namespace

namespace bench {
std::uint64_t HeapAllocations() {
    return allocations.load(std::memory_order_relaxed);
}
std::uint64_t HeapAllocationsOffMainThread() {
    return offMainThread.load(std::memory_order_relaxed);
}
}  // namespace bench

void* operator new(std::size_t size) {
    return Allocate(size);
}
void* operator new[](std::size_t size) {
    return Allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    // An exception leaving a noexcept function would end the program, so a failure becomes null.
    try {
        return Allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return Allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new(std::size_t size, std::align_val_t alignment) {
    return AllocateAligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    return AllocateAligned(size, alignment);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}
