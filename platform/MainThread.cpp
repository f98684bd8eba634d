#include "platform/MainThread.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

namespace platform {
namespace {

struct HandOver {
    const std::function<void()>* method = nullptr;
    std::exception_ptr error;
    bool done = false;
};

struct Queue {
    std::mutex mutex;
    std::condition_variable changed;  // main thread waits on it
    std::condition_variable ran;      // handing threads wait on it
    std::deque<HandOver*> pending;
    std::deque<std::function<void()>> posted;  // not waited for by anyone
    std::function<void()> waker;
};

// Never destroyed: a worker that frees itself may still be leaving a hand-over while the
// process exits.
Queue& TheQueue() {
    static Queue* queue = new Queue;
    return *queue;
}

// Captured during static initialisation, which runs on the process's first thread.
const std::thread::id mainThreadId = std::this_thread::get_id();

// Runs the posted functions; called with the lock held, releases it around each call.
bool RunPosted(std::unique_lock<std::mutex>& lock) {
    Queue& q = TheQueue();
    bool any = false;
    while (!q.posted.empty()) {
        std::function<void()> method = std::move(q.posted.front());
        q.posted.pop_front();
        lock.unlock();
        try {
            method();
        } catch (...) {
            // Nobody waits for a posted function, so nobody could take its exception.
        }
        method = nullptr;  // whatever it holds goes before the lock is taken again
        lock.lock();
        any = true;
    }
    return any;
}

// Runs the pending hand-overs and posted functions; called with the lock held, releases it
// around each call.
bool RunPending(std::unique_lock<std::mutex>& lock) {
    Queue& q = TheQueue();
    bool any = RunPosted(lock);
    while (!q.pending.empty()) {
        HandOver* item = q.pending.front();
        q.pending.pop_front();
        lock.unlock();
        try {
            (*item->method)();
        } catch (...) {
            item->error = std::current_exception();
        }
        lock.lock();
        item->done = true;
        any = true;
        q.ran.notify_all();
    }
    return RunPosted(lock) || any;
}

}  // namespace

bool IsMainThread() {
    return std::this_thread::get_id() == mainThreadId;
}

void RunOnMainThread(const std::function<void()>& method) {
    if (IsMainThread()) {
        method();
        return;
    }
    Queue& q = TheQueue();
    HandOver item;
    item.method = &method;
    std::function<void()> waker;
    {
        std::lock_guard<std::mutex> lock(q.mutex);
        q.pending.push_back(&item);
        waker = q.waker;
        q.changed.notify_all();
    }
    if (waker) {
        waker();
    }
    std::unique_lock<std::mutex> lock(q.mutex);
    q.ran.wait(lock, [&] { return item.done; });
    if (item.error) {
        std::rethrow_exception(item.error);
    }
}

void PostToMainThread(std::function<void()> method) {
    Queue& q = TheQueue();
    std::function<void()> waker;
    {
        std::lock_guard<std::mutex> lock(q.mutex);
        q.posted.push_back(std::move(method));
        waker = q.waker;
        q.changed.notify_all();
    }
    if (waker) {
        waker();
    }
}

bool CheckSynchronize() {
    std::unique_lock<std::mutex> lock(TheQueue().mutex);
    return RunPending(lock);
}

bool WaitOnMainThread(const std::function<bool()>& done,
                      std::optional<std::chrono::milliseconds> timeout) {
    Queue& q = TheQueue();
    const auto deadline =
        std::chrono::steady_clock::now() + timeout.value_or(std::chrono::hours(0));
    std::unique_lock<std::mutex> lock(q.mutex);
    for (;;) {
        RunPending(lock);
        if (done()) {
            return true;
        }
        if (!q.pending.empty() || !q.posted.empty()) {
            continue;
        }
        if (timeout) {
            if (q.changed.wait_until(lock, deadline) == std::cv_status::timeout) {
                RunPending(lock);
                return done();
            }
        } else {
            q.changed.wait(lock);
        }
    }
}

void WakeMainThread() {
    Queue& q = TheQueue();
    std::lock_guard<std::mutex> lock(q.mutex);
    q.changed.notify_all();
}

void LivenessToken::Watch::Post(std::function<void()> method) const {
    // Tested on the main thread, where the token is destroyed, so the two never overlap.
    PostToMainThread([alive = alive_, method = std::move(method)] {
        if (!alive.expired()) {
            method();
        }
    });
}

void SetMainThreadWaker(std::function<void()> waker) {
    Queue& q = TheQueue();
    std::lock_guard<std::mutex> lock(q.mutex);
    q.waker = std::move(waker);
}

}  // namespace platform
