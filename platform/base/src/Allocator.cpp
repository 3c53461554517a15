// The host allocator: mimalloc (the C library's malloc in builds with
// sanitizers, which watch that one), with a count of live blocks and a switch that
// makes allocations fail, so tests can prove balance and exercise
// out-of-memory paths. A document is hundreds of thousands of small blocks,
// made in one burst and freed in another; mimalloc keeps blocks of one size
// together in pages of their own and frees them there, where glibc's malloc
// walks and merges its bins.
//
// mimalloc runs with its default options. Measured on telmur-import (a tree of 10 000
// occurrences, whose heap faults in about 11 800 fresh 4 KB pages): large OS pages
// (MIMALLOC_LARGE_OS_PAGES=1) take 0.87 of the time but raise the peak by 42 % (57 to 81 MiB:
// each 2 MB region touched at all becomes resident) and now and then stall on a fresh huge
// page; purging freed pages at once (MIMALLOC_DECOMMIT_DELAY=0) lowers the peak by 6 % for 4 to
// 6 % more time (the pages fault in again); never purging, eager commit and a reserved arena
// change nothing. The faults follow the peak: fewer bytes, not options, make them fewer.
#include <Halvoran/BaseDLL.h>

#ifdef HALVORAN_MIMALLOC
#include <mimalloc.h>
#endif

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<std::int64_t> s_liveBlocks{0};
std::atomic<int> s_failingAllocations{0};
std::atomic<std::int64_t> s_allocationsBeforeFailing{0};
std::atomic<std::int64_t> s_failedAllocations{0};

// Consumes one pending failure, if any, once the allocations to let through are used up.
bool failThisAllocation() {
    std::int64_t before = s_allocationsBeforeFailing.load(std::memory_order_relaxed);
    while (before > 0) {
        if (s_allocationsBeforeFailing.compare_exchange_weak(before, before - 1,
                                                             std::memory_order_relaxed))
            return false;
    }
    int pending = s_failingAllocations.load(std::memory_order_relaxed);
    while (pending > 0) {
        if (s_failingAllocations.compare_exchange_weak(pending, pending - 1,
                                                       std::memory_order_relaxed)) {
            s_failedAllocations.fetch_add(1, std::memory_order_relaxed);
            return true;
        }
    }
    return false;
}

// An allocation of 0 bytes may answer null, which callers would take for a failure; every
// successful allocation answers a real block instead.
std::size_t atLeastOne(std::size_t size) {
    return size == 0 ? 1 : size;
}

#ifdef HALVORAN_MIMALLOC
void* allocateBlock(std::size_t size) {
    return mi_malloc(size);
}
void* reallocateBlock(void* ptr, std::size_t size) {
    return mi_realloc(ptr, size);
}
void freeBlock(void* ptr) {
    mi_free(ptr);
}
#else
void* allocateBlock(std::size_t size) {
    return std::malloc(size);
}
void* reallocateBlock(void* ptr, std::size_t size) {
    return std::realloc(ptr, size);
}
void freeBlock(void* ptr) {
    std::free(ptr);
}
#endif

} // namespace

namespace BaseDLL {

void* FastMalloc(std::size_t size) {
    if (failThisAllocation())
        return nullptr;
    void* block = allocateBlock(atLeastOne(size));
    if (block)
        s_liveBlocks.fetch_add(1, std::memory_order_relaxed);
    return block;
}

void* FastRealloc(void* ptr, std::size_t size) {
    if (!ptr)
        return FastMalloc(size);
    if (failThisAllocation())
        return nullptr; // like realloc: the old block stays valid and owned by the caller
    // The block may move, but it stays one live block.
    return reallocateBlock(ptr, atLeastOne(size));
}

void* FastRealloc1(void* ptr, std::size_t size) {
    return FastRealloc(ptr, size);
}

void FastFree(void* ptr) {
    if (!ptr)
        return;
    s_liveBlocks.fetch_sub(1, std::memory_order_relaxed);
    freeBlock(ptr);
}

// Declared noexcept, so a new-expression checks the answer: a failed
// allocation yields null and no constructor runs.
void* FastNewDelete::operator new(std::size_t size) noexcept {
    return FastMalloc(size);
}

void FastNewDelete::operator delete(void* ptr) noexcept {
    FastFree(ptr);
}

void FastNewDelete::operator delete(void*, void*) noexcept {}

namespace testing {

std::int64_t liveBlocks() {
    return s_liveBlocks.load(std::memory_order_relaxed);
}

std::int64_t failedAllocations() {
    return s_failedAllocations.load(std::memory_order_relaxed);
}

void failNextAllocations(int count) {
    failAllocationsAfter(0, count);
}

void failAllocationsAfter(std::int64_t skip, int count) {
    s_failingAllocations.store(0, std::memory_order_relaxed);
    s_allocationsBeforeFailing.store(skip > 0 ? skip : 0, std::memory_order_relaxed);
    s_failingAllocations.store(count > 0 ? count : 0, std::memory_order_relaxed);
}

} // namespace testing

} // namespace BaseDLL
