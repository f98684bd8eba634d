#pragma once

#include <cstdint>

// Heap allocations made through operator new by the whole process since it started. The
// program that links AllocationCounter.cpp replaces the global operator new to count them.
namespace bench {
std::uint64_t HeapAllocations();
// Those made on threads other than the one that made the first allocation counted (the
// process's main thread, for any program whose start-up allocates).
std::uint64_t HeapAllocationsOffMainThread();
}  // namespace bench
