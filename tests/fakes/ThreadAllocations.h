#pragma once

// Heap allocations of the calling thread while counting is on: every malloc-family call and
// operator new (tests/fakes/HeapHooks.h). A test that links ThreadAllocations.cpp and
// HeapHooks.cpp takes over the allocator's entry points of its executable to count them, so
// it must be an executable of its own.
namespace testfakes {

void StartCountingAllocations();
// Stops counting; returns the allocations made since the start.
long StopCountingAllocations();

}  // namespace testfakes
