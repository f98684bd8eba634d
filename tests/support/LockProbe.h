#pragma once

#include <thread>

#include "platform/TCriticalSection.h"

// True when some thread other than a fresh one holds `lock`. The lock is re-entrant, so the
// question is asked from a new thread; it answers at once either way.
inline bool LockIsHeld(TCriticalSection& lock) {
    bool acquired = false;
    std::thread probe([&] {
        acquired = lock.TryAcquire();
        if (acquired) {
            lock.Release();
        }
    });
    probe.join();
    return !acquired;
}
