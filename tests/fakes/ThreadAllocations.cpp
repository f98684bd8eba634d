/*
 * Tallies heap allocations in thread-local state, so one thread's start and stop never affect
 * another's count.
 */
#include "tests/fakes/ThreadAllocations.h"

#include "tests/fakes/HeapHooks.h"

namespace {
thread_local bool counting = false;
thread_local long allocations = 0;
}  // namespace

namespace testfakes {

void CountHeapAllocation() noexcept {
    if (counting) {
        ++allocations;
    }
}

void StartCountingAllocations() {
    // A stop leaves the tally standing, so each start must clear it.
    allocations = 0;
    counting = true;
}

long StopCountingAllocations() {
    counting = false;
    return allocations;
}

}  // namespace testfakes
