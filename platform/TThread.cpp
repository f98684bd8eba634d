#include "platform/TThread.h"

#include "platform/Clock.h"
#include "platform/MainThread.h"

TThread::TThread(bool createSuspended) : createSuspended_(createSuspended) {}

TThread::~TThread() {
    TerminateAndWait();
    std::lock_guard<std::mutex> lock(startMutex_);
    if (thread_.joinable()) {
        thread_.join();
    }
}

void TThread::TerminateAndWait() {
    bool joinable = false;
    {
        std::lock_guard<std::mutex> lock(startMutex_);
        joinable = thread_.joinable();
    }
    if (joinable && !finished_.load()) {
        Terminate();
        WaitFor();
    }
}

void TThread::AfterConstruction() {
    if (!createSuspended_) {
        Start();
    }
}

void TThread::Start() {
    std::lock_guard<std::mutex> lock(startMutex_);
    if (started_) {
        return;
    }
    started_ = true;
    watch_ = platform::CurrentThreadWatch();
    if (watch_ != nullptr) {
        watch_->ThreadStarted();
    }
    // The new thread first takes startMutex_, so it sees thread_ fully assigned.
    thread_ = std::thread([this] { Run(); });
}

void TThread::Terminate() {
    terminated_.store(true);
}

namespace {
// Tells a thread watch that its thread ended when it goes out of scope, whatever OnTerminate did.
struct TellWatchAtEnd {
    platform::ThreadWatch* watch;
    ~TellWatchAtEnd() {
        if (watch != nullptr) {
            watch->ThreadEnded();
        }
    }
};
}  // namespace

void TThread::Run() {
    { std::lock_guard<std::mutex> lock(startMutex_); }
    platform::ThreadWatch* const watch = watch_;
    if (watch != nullptr) {
        watch->ThreadEntered();
    }
    try {
        Execute();
    } catch (...) {
        // An exception that leaves Execute ends the thread; it is not reported further.
    }
    // The watch learns of the end on the main thread, with the owner: until then this thread
    // counts as running, so a clock that moves only while every thread sleeps cannot move on
    // while the end waits for the main thread, however long the host keeps this thread from
    // handing it over. After OnTerminate and before anything else the main thread does, as the
    // owner may take the watch away once it has learnt of the end.
    platform::RunOnMainThread([this, watch] {
        const TellWatchAtEnd tell{watch};
        if (OnTerminate) {
            OnTerminate();
        }
    });
    if (freeOnTerminate_.load()) {
        // Nothing shared may be touched after this: the owner already learnt of the end.
        thread_.detach();
        delete this;
        return;
    }
    {
        std::lock_guard<std::mutex> lock(finishMutex_);
        finished_.store(true);
        finishedChanged_.notify_all();
    }
    platform::WakeMainThread();
}

void TThread::WaitFor() {
    if (platform::IsMainThread()) {
        platform::WaitOnMainThread([this] { return finished_.load(); });
        return;
    }
    std::unique_lock<std::mutex> lock(finishMutex_);
    finishedChanged_.wait(lock, [this] { return finished_.load(); });
}

bool TThread::WaitFor(std::chrono::milliseconds timeout) {
    if (platform::IsMainThread()) {
        return platform::WaitOnMainThread([this] { return finished_.load(); }, timeout);
    }
    std::unique_lock<std::mutex> lock(finishMutex_);
    return finishedChanged_.wait_for(lock, timeout, [this] { return finished_.load(); });
}

void TThread::Sleep(unsigned ms) {
    platform::CurrentClock().SleepMs(ms);
}

void TThread::Synchronize(const std::function<void()>& method) {
    platform::RunOnMainThread(method);
}
