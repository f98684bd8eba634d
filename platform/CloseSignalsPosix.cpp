#include "platform/CloseSignals.h"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <array>
#include <atomic>
#include <csignal>
#include <stdexcept>
#include <thread>

namespace platform {
namespace {

constexpr std::array<int, 3> Caught{SIGTERM, SIGINT, SIGHUP};

bool Ignored(int signal) {
    struct sigaction current {};
    return ::sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

// The close signals that are not ignored: a blocked signal is kept pending even when its
// action is to ignore it, so an ignored one must stay out of the block and of the wait.
sigset_t Taken() {
    sigset_t wanted;
    sigemptyset(&wanted);
    for (const int signal : Caught) {
        if (!Ignored(signal)) {
            sigaddset(&wanted, signal);
        }
    }
    return wanted;
}

std::atomic<bool>& Made() {
    static std::atomic<bool> made{false};
    return made;
}

}  // namespace

void DeferCloseSignals() {
    const sigset_t wanted = Taken();
    pthread_sigmask(SIG_BLOCK, &wanted, nullptr);
}

struct CloseSignals::Watch {
    int readEnd = -1;
    int writeEnd = -1;
    sigset_t taken{};
    std::atomic<bool> stopping{false};
    std::thread taker;
    std::unique_ptr<QSocketNotifier> notifier;

    // The taker's loop: each signal's number into the pipe, until the destructor wakes it
    // with a signal of its own set aside for it.
    void Take() {
        for (;;) {
            int signal = 0;
            if (sigwait(&taken, &signal) != 0) {
                continue;
            }
            if (stopping.load()) {
                return;
            }
            const unsigned char number = static_cast<unsigned char>(signal);
            // Non-blocking: with the pipe full (a flood of signals) the number is dropped, and
            // the ones already in it ask for the same close.
            [[maybe_unused]] const ssize_t written = ::write(writeEnd, &number, 1);
        }
    }
};

CloseSignals::CloseSignals(Handler handler) : watch_(std::make_unique<Watch>()) {
    bool expected = false;
    if (!Made().compare_exchange_strong(expected, true)) {
        throw std::logic_error("CloseSignals made twice");
    }
    int ends[2];
    if (::pipe(ends) != 0) {
        Made().store(false);
        throw std::runtime_error("no pipe for the close signals");
    }
    for (const int end : ends) {
        ::fcntl(end, F_SETFD, FD_CLOEXEC);
        ::fcntl(end, F_SETFL, O_NONBLOCK);
    }
    watch_->readEnd = ends[0];
    watch_->writeEnd = ends[1];
    watch_->notifier = std::make_unique<QSocketNotifier>(ends[0], QSocketNotifier::Read);
    QObject::connect(watch_->notifier.get(), &QSocketNotifier::activated,
                     [fd = ends[0], handler = std::move(handler)] {
                         unsigned char numbers[16];
                         ssize_t count = 0;
                         while ((count = ::read(fd, numbers, sizeof numbers)) > 0) {
                             for (ssize_t i = 0; i < count; ++i) {
                                 handler(numbers[i]);
                             }
                         }
                     });
    // The calling thread blocks them too (it may be the first to), and the taker inherits it.
    watch_->taken = Taken();
    pthread_sigmask(SIG_BLOCK, &watch_->taken, nullptr);
    if (!sigisemptyset(&watch_->taken)) {
        watch_->taker = std::thread([watch = watch_.get()] { watch->Take(); });
    }
}

CloseSignals::~CloseSignals() {
    if (watch_->taker.joinable()) {
        watch_->stopping.store(true);
        int wake = 0;
        for (const int signal : Caught) {
            if (sigismember(&watch_->taken, signal) == 1) {
                wake = signal;
            }
        }
        pthread_kill(watch_->taker.native_handle(), wake);
        watch_->taker.join();
    }
    watch_->notifier.reset();
    ::close(watch_->readEnd);
    ::close(watch_->writeEnd);
    Made().store(false);
}

}  // namespace platform
