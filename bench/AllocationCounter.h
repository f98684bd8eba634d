#pragma once

#include <cstdint>

// Heap allocations made by the whole process since it started: every malloc-family call and
// operator new (tests/fakes/HeapHooks.h). A program counts when it links AllocationCounter.cpp
// with tests/fakes/HeapHooks.cpp.
namespace bench {
std::uint64_t HeapAllocations();
// Those made on threads other than the one that made the first allocation counted (the
// process's main thread, for any program whose start-up allocates).
std::uint64_t HeapAllocationsOffMainThread();
}  // namespace bench
