#include <gtest/gtest.h>
#include <malloc.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/fakes/ThreadAllocations.h"

namespace {

// Kept where the compiler cannot see it unused, so no allocation below is optimized away.
void* volatile sink = nullptr;

struct Entry {
    const char* name;
    std::function<void()> allocate;  // one allocation, freed again
    // The thread sanitizer's runtime calls its allocation hook for none of the C library's
    // aligned allocations (the program's code makes none).
    bool hookedByThreadSanitizer = true;
};

#ifdef __SANITIZE_THREAD__
constexpr bool ThreadSanitizer = true;
#else
constexpr bool ThreadSanitizer = false;
#endif

// Each of the allocator's entry points, and what is built on them, counts once: the counter
// that a benchmark's or a test's verdict rests on misses none of them.
TEST(HeapCount, EveryAllocatorEntryCountsOnce) {
    const std::vector<Entry> entries = {
        {"malloc",
         [] {
             sink = std::malloc(24);
             std::free(sink);
         }},
        {"calloc",
         [] {
             sink = std::calloc(3, 8);
             std::free(sink);
         }},
        {"realloc of nothing",
         [] {
             sink = std::realloc(nullptr, 24);
             std::free(sink);
         }},
        {"aligned_alloc",
         [] {
             sink = std::aligned_alloc(64, 128);
             std::free(sink);
         },
         false},
        {"memalign",
         [] {
             sink = memalign(64, 128);
             std::free(sink);
         },
         false},
        {"posix_memalign",
         [] {
             void* p = nullptr;
             ASSERT_EQ(posix_memalign(&p, 64, 128), 0);
             sink = p;
             std::free(sink);
         },
         false},
        {"operator new",
         [] {
             sink = new int(1);
             delete static_cast<int*>(sink);
         }},
        {"aligned operator new",
         [] {
             struct alignas(64) Wide {
                 char bytes[64];
             };
             auto wide = std::make_unique<Wide>();
             sink = wide.get();
         }},
        {"a string too long for its own room",
         [] {
             std::string text(100, 'x');
             sink = text.data();
         }},
    };
    for (const Entry& entry : entries) {
        if (ThreadSanitizer && !entry.hookedByThreadSanitizer) {
            continue;
        }
        testfakes::StartCountingAllocations();
        entry.allocate();
        EXPECT_EQ(testfakes::StopCountingAllocations(), 1) << entry.name;
    }
}

}  // namespace
