#include "tests/fakes/QtPoolThreads.h"

#include <QThreadPool>

#if defined(__SANITIZE_THREAD__)
#define VT_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VT_THREAD_SANITIZER 1
#endif
#endif

#ifdef VT_THREAD_SANITIZER
#include <pthread.h>

#include <latch>

// The sanitizer runtime's own calls: the calling thread's memory accesses are not recorded
// between the two.
extern "C" void __tsan_ignore_thread_begin();
extern "C" void __tsan_ignore_thread_end();

namespace {

// The sanitizer refuses a thread that ends while it is ignored. A thread-specific value's
// destructor runs as the thread ends, after Qt's own clean-up of the thread, and the
// sanitizer's own one runs last of all, so the ignore ends at the last moment.
void EndIgnoreAsTheThreadEnds(void*) {
    __tsan_ignore_thread_end();
}

pthread_key_t IgnoreKey() {
    static const pthread_key_t key = [] {
        pthread_key_t made{};
        pthread_key_create(&made, EndIgnoreAsTheThreadEnds);
        return made;
    }();
    return key;
}

}  // namespace

void IgnoreQtPoolThreadsUnderThreadSanitizer() {
    QThreadPool* pool = QThreadPool::globalInstance();
    // Threads that never expire: one the pool made later would not be ignored.
    pool->setExpiryTimeout(-1);
    const int threads = pool->maxThreadCount();
    const pthread_key_t key = IgnoreKey();
    // Every task waits until all have started, so each holds a thread of its own and the
    // pool has to start every thread it can have. The latch is never freed: a pool thread
    // may still be leaving it when this returns.
    auto* allStarted = new std::latch(threads + 1);
    for (int i = 0; i < threads; ++i) {
        pool->start([allStarted, key] {
            __tsan_ignore_thread_begin();
            pthread_setspecific(key, allStarted);  // any value but null
            allStarted->arrive_and_wait();
        });
    }
    allStarted->arrive_and_wait();
}
#else
void IgnoreQtPoolThreadsUnderThreadSanitizer() {}
#endif
