/*
 * Keeps the watch in one atomic pointer; the release store pairs with the acquire load, so a
 * reader sees the object behind it fully built.
 */
#include "platform/ThreadWatch.h"

#include <atomic>

namespace platform {
namespace {
std::atomic<ThreadWatch*>& Installed() {
    static std::atomic<ThreadWatch*> watch{nullptr};
    return watch;
}
}  // namespace

ThreadWatch* CurrentThreadWatch() {
    return Installed().load(std::memory_order_acquire);
}

void SetThreadWatch(ThreadWatch* watch) {
    Installed().store(watch, std::memory_order_release);
}

}  // namespace platform
