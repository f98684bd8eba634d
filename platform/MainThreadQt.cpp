// The Qt side of the hand-over to the main thread (MainThread.h): the waker that makes the
// main thread's event loop run what other threads hand over.
#include <QCoreApplication>

#if defined(__linux__)
#include <QSocketNotifier>
#include <cstdint>

#include <sys/eventfd.h>
#include <unistd.h>
#else
#include <QMetaObject>
#endif

#include "platform/MainThread.h"

namespace platform {

#if defined(__linux__)
// The waker is a counter in the kernel that the main thread's event loop watches: a worker
// that hands work over only adds to it and never calls into Qt, whose internal locking the
// thread sanitizer (Qt is not built with it) cannot see.
// Made once and never closed: a worker may still wake after the application object is gone.
void InstallQtHandOverWaker() {
    static const int wakeFd = [] {
        const int fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read, qApp);
        QObject::connect(notifier, &QSocketNotifier::activated, [fd] {
            std::uint64_t wakes = 0;
            [[maybe_unused]] const ssize_t got = read(fd, &wakes, sizeof wakes);
            CheckSynchronize();
        });
        return fd;
    }();
    SetMainThreadWaker([] {
        const std::uint64_t one = 1;
        // A counter that is already non-zero still wakes the loop, so a full one may refuse.
        [[maybe_unused]] const ssize_t put = write(wakeFd, &one, sizeof one);
    });
}
#else
// Elsewhere a queued call to the application object, which Qt allows from any thread.
void InstallQtHandOverWaker() {
    SetMainThreadWaker([] {
        if (QCoreApplication* app = QCoreApplication::instance()) {
            QMetaObject::invokeMethod(
                app, [] { CheckSynchronize(); }, Qt::QueuedConnection);
        }
    });
}
#endif

}  // namespace platform
