#include "platform/CloseSignals.h"

#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <stdexcept>

namespace platform {
namespace {

constexpr std::array<int, 3> Caught{SIGTERM, SIGINT, SIGHUP};

// Where the handler writes. A signal handler is given nothing but the signal's number, so
// this one descriptor has to be reachable from it without an object; -1 while no
// CloseSignals exists.
std::atomic<int>& HandlerPipe() {
    static std::atomic<int> fd{-1};
    return fd;
}

extern "C" void WriteSignalNumber(int signal) {
    const int saved = errno;  // the interrupted code may be about to read it
    const unsigned char number = static_cast<unsigned char>(signal);
    // Non-blocking: with the pipe full (a flood of signals) the number is dropped, and the
    // ones already in it ask for the same close.
    [[maybe_unused]] const ssize_t written = ::write(HandlerPipe().load(), &number, 1);
    errno = saved;
}

bool StartedIgnored(int signal) {
    struct sigaction current {};
    return ::sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

}  // namespace

struct CloseSignals::Watch {
    int readEnd = -1;
    int writeEnd = -1;
    std::array<struct sigaction, Caught.size()> previous{};
    std::array<bool, Caught.size()> installed{};
    std::unique_ptr<QSocketNotifier> notifier;
};

CloseSignals::CloseSignals(Handler handler) : watch_(std::make_unique<Watch>()) {
    int ends[2];
    if (::pipe(ends) != 0) {
        throw std::runtime_error("no pipe for the close signals");
    }
    for (const int end : ends) {
        ::fcntl(end, F_SETFD, FD_CLOEXEC);
        ::fcntl(end, F_SETFL, O_NONBLOCK);
    }
    watch_->readEnd = ends[0];
    watch_->writeEnd = ends[1];
    int expected = -1;
    if (!HandlerPipe().compare_exchange_strong(expected, ends[1])) {
        ::close(ends[0]);
        ::close(ends[1]);
        throw std::logic_error("CloseSignals made twice");
    }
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
    struct sigaction action {};
    action.sa_handler = WriteSignalNumber;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;  // the interrupted calls go on; the loop sees the pipe
    for (std::size_t i = 0; i < Caught.size(); ++i) {
        if (!StartedIgnored(Caught[i])) {
            watch_->installed[i] = ::sigaction(Caught[i], &action, &watch_->previous[i]) == 0;
        }
    }
}

CloseSignals::~CloseSignals() {
    for (std::size_t i = 0; i < Caught.size(); ++i) {
        if (watch_->installed[i]) {
            ::sigaction(Caught[i], &watch_->previous[i], nullptr);
        }
    }
    watch_->notifier.reset();
    HandlerPipe().store(-1);
    ::close(watch_->readEnd);
    ::close(watch_->writeEnd);
}

}  // namespace platform
