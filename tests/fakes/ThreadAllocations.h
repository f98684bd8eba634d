#pragma once

// Heap allocations of the calling thread while counting is on. A test that links
// ThreadAllocations.cpp replaces the global operator new of its executable to count them,
// so it must be an executable of its own.
namespace testfakes {

void StartCountingAllocations();
// Stops counting; returns the allocations made since the start.
long StopCountingAllocations();

}  // namespace testfakes
