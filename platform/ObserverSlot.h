#pragma once

#include <functional>
#include <mutex>
#include <utility>

namespace platform {

// The one observer a model tells of its changes, on the thread that made each change.
// Set and Notify are serialised: once Set has returned, the observer it replaced is not
// running and is never called again. The observer must return at once (post, never wait).
class ObserverSlot {
  public:
    void Set(std::function<void()> observer) {
        std::lock_guard<std::mutex> hold(mutex_);
        observer_ = std::move(observer);
    }
    void Notify() {
        std::lock_guard<std::mutex> hold(mutex_);
        if (observer_) {
            observer_();
        }
    }

  private:
    std::mutex mutex_;
    std::function<void()> observer_;
};

}  // namespace platform
