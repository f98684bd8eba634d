#include "bench/AllocationCounter.h"

#include <atomic>
#include <thread>

#include "tests/fakes/HeapHooks.h"

namespace {

std::atomic<std::uint64_t> allocations{0};
std::atomic<std::uint64_t> offMainThread{0};

}  // namespace

namespace testfakes {

void CountHeapAllocation() noexcept {
    // The first thread to allocate is the main thread; every other thread learns once that
    // it is not.
    static const std::thread::id mainThread = std::this_thread::get_id();
    thread_local const bool onMain = std::this_thread::get_id() == mainThread;
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (!onMain) {
        offMainThread.fetch_add(1, std::memory_order_relaxed);
    }
}

}  // namespace testfakes

namespace bench {
std::uint64_t HeapAllocations() {
    return allocations.load(std::memory_order_relaxed);
}
std::uint64_t HeapAllocationsOffMainThread() {
    return offMainThread.load(std::memory_order_relaxed);
}
}  // namespace bench
