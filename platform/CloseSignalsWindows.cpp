// Windows: a console's Ctrl+C and Ctrl+Break, its window's close and the end of the session are
// told to a handler that the system runs on a thread it starts for each (SetConsoleCtrlHandler),
// with no word of whom it is for: one relay for the process hands them to the event loop of the
// thread that made the CloseSignals, as SIGINT, SIGBREAK and SIGTERM. A console that closes ends
// the process once the handler returns, so for those the handler waits for the close the event
// loop makes, a bounded time within the system's own.
#include <windows.h>

#include <QMetaObject>
#include <QObject>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "platform/CloseSignals.h"

namespace platform {
namespace {

// Below the five seconds the system gives a console's handler before it ends the process.
constexpr std::chrono::milliseconds CloseWait{4500};

struct Relay {
    std::mutex mutex;
    std::condition_variable closed;  // a CloseSignals ended: its close is done
    std::vector<int> pending;        // told while no CloseSignals took them
    QObject* receiver = nullptr;     // the CloseSignals' own, on its thread
    CloseSignals::Handler* handler = nullptr;
    std::uint64_t ends = 0;  // CloseSignals ended so far
    bool installed = false;
};

// Never destroyed: the system may run the handler while the process ends.
Relay& TheRelay() {
    static Relay* relay = new Relay;
    return *relay;
}

int SignalOf(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
            return SIGINT;
        case CTRL_BREAK_EVENT:
            return SIGBREAK;
        default:  // the console's close, the user's logoff, the system's shutdown
            return SIGTERM;
    }
}

// With the relay's mutex held.
void Deliver(Relay& relay, int signal) {
    if (relay.receiver == nullptr) {
        relay.pending.push_back(signal);
        return;
    }
    // Dropped by Qt should the receiver be gone before the loop runs it.
    CloseSignals::Handler* handler = relay.handler;
    QMetaObject::invokeMethod(
        relay.receiver, [handler, signal] { (*handler)(signal); }, Qt::QueuedConnection);
}

BOOL WINAPI OnConsoleEvent(DWORD event) {
    Relay& relay = TheRelay();
    std::unique_lock<std::mutex> lock(relay.mutex);
    Deliver(relay, SignalOf(event));
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) {
        const std::uint64_t before = relay.ends;
        relay.closed.wait_for(lock, CloseWait, [&] { return relay.ends != before; });
    }
    return TRUE;
}

}  // namespace

void DeferCloseSignals() {
    Relay& relay = TheRelay();
    const std::lock_guard<std::mutex> hold(relay.mutex);
    if (!relay.installed) {
        // A Ctrl+C the process was started ignoring (a job started in a group of its own)
        // stays ignored: the system then calls no handler for it.
        relay.installed = SetConsoleCtrlHandler(OnConsoleEvent, TRUE) != 0;
    }
}

struct CloseSignals::Watch {
    Handler handler;
    QObject receiver;  // on the thread that made the object
};

CloseSignals::CloseSignals(Handler handler) : watch_(std::make_unique<Watch>()) {
    watch_->handler = std::move(handler);
    DeferCloseSignals();
    Relay& relay = TheRelay();
    const std::lock_guard<std::mutex> hold(relay.mutex);
    if (relay.receiver != nullptr) {
        throw std::logic_error("CloseSignals made twice");
    }
    relay.receiver = &watch_->receiver;
    relay.handler = &watch_->handler;
    for (const int signal : relay.pending) {
        Deliver(relay, signal);
    }
    relay.pending.clear();
}

CloseSignals::~CloseSignals() {
    Relay& relay = TheRelay();
    {
        const std::lock_guard<std::mutex> hold(relay.mutex);
        relay.receiver = nullptr;
        relay.handler = nullptr;
        ++relay.ends;
    }
    relay.closed.notify_all();
}

}  // namespace platform
