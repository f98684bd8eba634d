#pragma once

#include <cstdint>

// Heap allocations made through operator new by the whole process since it started. The
// program that links AllocationCounter.cpp replaces the global operator new to count them.
namespace bench {
std::uint64_t HeapAllocations();
}  // namespace bench
