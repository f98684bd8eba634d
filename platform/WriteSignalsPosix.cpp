// POSIX systems: SIGPIPE and SIGXFSZ.
#include <pthread.h>
#include <signal.h>

#include <csignal>

#include "platform/WriteSignals.h"

namespace platform {

void IgnoreWriteSignals() {
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
}

void BlockWriteSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGPIPE);
    sigaddset(&signals, SIGXFSZ);
    // SIG_BLOCK adds to the calling thread's mask and keeps what was blocked before; threads it
    // creates later inherit the mask.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
}

}  // namespace platform
