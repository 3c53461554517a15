// Counts heap bytes by standing in for malloc, calloc, realloc, free and the
// aligned forms; each calls the C library's own and adds up malloc_usable_size.
#include "HeapProbe.h"

#include <atomic>
#include <cerrno>
#include <malloc.h>

#if defined(__SANITIZE_ADDRESS__)
// Keeps a running total of heap bytes and its highest value in two atomics that all threads share.
// The allocation functions at the end pass each new block through counted and each block about to
// go through uncount, while HeapProbe just reads the totals. The __libc_ names reach the C library
// directly; calling malloc by name here would recurse. Where the macro is 0 those functions are
// not compiled and the totals stay 0.
#define TELMUR_HEAP_PROBE 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer) ||                         \
    __has_feature(thread_sanitizer)
#define TELMUR_HEAP_PROBE 0
#endif
#endif
#ifndef TELMUR_HEAP_PROBE
#define TELMUR_HEAP_PROBE 1
#endif

namespace telmur_bench {
namespace {
// Constant initialization makes both counters usable by allocations that run before any
// constructor of a static object.
std::atomic<std::size_t> s_current{0};
std::atomic<std::size_t> s_peak{0};
} // namespace

bool HeapProbe::available() {
    return TELMUR_HEAP_PROBE != 0;
}
std::size_t HeapProbe::current() {
    return s_current.load(std::memory_order_relaxed);
}
std::size_t HeapProbe::peak() {
    return s_peak.load(std::memory_order_relaxed);
}
void HeapProbe::resetPeak() {
    s_peak.store(current(), std::memory_order_relaxed);
}

} // namespace telmur_bench

#if TELMUR_HEAP_PROBE

extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
void __libc_free(void*);
}

namespace {

// fetch_add answers the total before the addition, so the size is added once more to get the new
// one: 100 held plus a block of 24 gives 124. Null changes nothing.
void* counted(void* ptr) {
    if (ptr) {
        using telmur_bench::s_current;
        using telmur_bench::s_peak;
        std::size_t now = s_current.fetch_add(malloc_usable_size(ptr), std::memory_order_relaxed) +
                          malloc_usable_size(ptr);
        std::size_t peak = s_peak.load(std::memory_order_relaxed);
        // A failed exchange reloads peak, so the loop ends once this thread's total is stored or
        // another thread has stored one at least as high.
        while (now > peak && !s_peak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
        }
    }
    return ptr;
}

// The size is read from the block itself, so this must run before the block is released.
void uncount(void* ptr) {
    if (ptr)
        telmur_bench::s_current.fetch_sub(malloc_usable_size(ptr), std::memory_order_relaxed);
}

} // namespace

extern "C" {

void* malloc(std::size_t size) {
    return counted(__libc_malloc(size));
}

void* calloc(std::size_t n, std::size_t size) {
    return counted(__libc_calloc(n, size));
}

void* realloc(void* ptr, std::size_t size) {
    // Afterwards the old block may be gone and its size unreadable. A null ptr takes nothing off,
    // as in a plain malloc.
    uncount(ptr);
    void* fresh = __libc_realloc(ptr, size);
    if (!fresh && size != 0)
        return counted(ptr); // the old block is still there
    return counted(fresh);
}

void free(void* ptr) {
    uncount(ptr);
    __libc_free(ptr);
}

void* memalign(std::size_t alignment, std::size_t size) {
    return counted(__libc_memalign(alignment, size));
}

void* aligned_alloc(std::size_t alignment, std::size_t size) {
    return counted(__libc_memalign(alignment, size));
}

int posix_memalign(void** out, std::size_t alignment, std::size_t size) {
    // The second test finds powers of two: 24 is a multiple of 8, but 24 & 23 is 16, so it is
    // refused. Errors are returned with out untouched.
    if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    void* ptr = counted(__libc_memalign(alignment, size));
    if (!ptr)
        return ENOMEM;
    *out = ptr;
    return 0;
}

} // extern "C"

#endif
