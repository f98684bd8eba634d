#include "tests/fakes/HeapHooks.h"

#include <malloc.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VT_SANITIZER_ALLOCATOR 1
#endif

#ifdef VT_SANITIZER_ALLOCATOR

// The sanitizer runtime's interface (GCC ships its runtime but not this header).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*,
                                                                             std::size_t),
                                                         void (*free_hook)(const volatile void*));

namespace {

// The sanitizer's allocator calls this for every allocation it makes, malloc and operator new
// alike; replacing malloc beside it would hand it memory it does not know.
void Allocated(const volatile void*, std::size_t) {
    testfakes::CountHeapAllocation();
}

// The runtime takes a pair of hooks or none.
void Freed(const volatile void*) {}

[[maybe_unused]] const int installed = __sanitizer_install_malloc_and_free_hooks(Allocated, Freed);

}  // namespace

#else

// glibc's allocator under its own names: the functions below take the public names, so the
// dynamic linker binds every library's calls to them, and hand the work on.
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* p, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void* __libc_valloc(std::size_t size);
void* __libc_pvalloc(std::size_t size);

void* malloc(std::size_t size) noexcept {
    testfakes::CountHeapAllocation();
    return __libc_malloc(size);
}

void* calloc(std::size_t count, std::size_t size) noexcept {
    testfakes::CountHeapAllocation();
    return __libc_calloc(count, size);
}

// Counted at every call: a realloc may move the block, and a loop that grows by realloc is
// the heap work this counts.
void* realloc(void* p, std::size_t size) noexcept {
    testfakes::CountHeapAllocation();
    return __libc_realloc(p, size);
}

void* memalign(std::size_t alignment, std::size_t size) noexcept {
    testfakes::CountHeapAllocation();
    return __libc_memalign(alignment, size);
}

void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept {
    testfakes::CountHeapAllocation();
    return __libc_memalign(alignment, size);
}

int posix_memalign(void** out, std::size_t alignment, std::size_t size) noexcept {
    // An alignment must be a power of two and a multiple of a pointer's size.
    if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0) {
        return EINVAL;
    }
    testfakes::CountHeapAllocation();
    void* p = __libc_memalign(alignment, size);
    if (p == nullptr) {
        return ENOMEM;
    }
    *out = p;
    return 0;
}

void* valloc(std::size_t size) noexcept {
    testfakes::CountHeapAllocation();
    return __libc_valloc(size);
}

void* pvalloc(std::size_t size) noexcept {
    testfakes::CountHeapAllocation();
    return __libc_pvalloc(size);
}
}

#endif
