/*
 * Global operator new bumps a thread-local counter between start and stop, so other threads'
 * allocations stay out of the result.
 */
#include "tests/fakes/ThreadAllocations.h"

#include <cstdlib>
#include <new>

namespace {
thread_local bool counting = false;
thread_local long allocations = 0;
}  // namespace

namespace testfakes {

void StartCountingAllocations() {
    allocations = 0;
    counting = true;
}

long StopCountingAllocations() {
    counting = false;
    return allocations;
}

}  // namespace testfakes

void* operator new(std::size_t size) {
    if (counting) {
        ++allocations;
    }
    // malloc(0) may return null, which here would be mistaken for exhausted memory.
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
