#pragma once

// Every heap allocation of the process reaches CountHeapAllocation: the C allocator's
// functions (malloc, calloc, realloc, aligned_alloc, memalign, posix_memalign, valloc,
// pvalloc), and through them operator new, which the C++ library builds on malloc. So Qt's
// strings and arrays, the font and shaping libraries and the C++ containers are all counted.
//
// An executable counts when it links HeapHooks.cpp and one counter that defines
// CountHeapAllocation (bench/AllocationCounter.cpp: the whole process; tests/fakes/
// ThreadAllocations.cpp: the calling thread). In the sanitizer builds, whose runtime owns the
// allocator, the count comes from the sanitizer's own allocation hook instead, so it counts
// the same calls there (the thread sanitizer's runtime leaves out the C library's aligned
// allocations, which the program's code does not make).
namespace testfakes {

// Called once per allocation, on the allocating thread, before the memory is taken. It must
// not allocate.
void CountHeapAllocation() noexcept;

}  // namespace testfakes
