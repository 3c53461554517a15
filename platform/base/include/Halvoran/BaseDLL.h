// The host's base library: allocator, run-time class registrar, class-id
// counter, temporary-string pool and coordinate type.
#pragma once

#include <cstddef>
#include <cstdint>

// The static record of one run-time class; the host reads these, so the
// layout is six 8-byte fields in this order.
struct HCLRuntimeClass {
    const HCLRuntimeClass* baseClass; // record of the direct base; null for the root
    std::uint64_t classCode;          // assigned by MetaClassInitializer::init()
    std::uint64_t classMask;          // assigned by MetaClassInitializer::init()
    const char* className;            // the class's own name
    std::uint64_t objectSize;         // sizeof one instance
    const char* friendlyName;         // display name; null unless the host sets one
};
static_assert(sizeof(HCLRuntimeClass) == 48);

namespace BaseDLL {

// Memory for strings, buffers and class instances; null when it fails.
void* FastMalloc(std::size_t size);
// Grows or shrinks a block keeping its contents; a null block allocates.
void* FastRealloc(void* ptr, std::size_t size);
void* FastRealloc1(void* ptr, std::size_t size);
// Frees a block; null does nothing.
void FastFree(void* ptr);

// Base of every run-time class: instances live in the host allocator.
class FastNewDelete {
public:
    // Null when the allocation fails: a new-expression then yields null and
    // runs no constructor, so factories answer null instead of throwing.
    static void* operator new(std::size_t size) noexcept;
    static void* operator new(std::size_t, void* place) noexcept { return place; }
    static void operator delete(void* ptr) noexcept;
    static void operator delete(void* ptr, void* place) noexcept;
};

// Pool of free 256-byte blocks for temporary strings.
struct TempStringBlocks {
    void* blocks[20];
    std::uint32_t count;
};
extern TempStringBlocks ACL_TempStringMinSizeBlocks;
// Takes a 256-byte block from the pool, or allocates one when the pool is empty.
void* takeTempStringBlock();
// Returns a block to the pool, or frees it when the pool is full.
void giveTempStringBlock(void* block);

namespace testing {
// Blocks handed out by the allocator and not yet freed.
std::int64_t liveBlocks();
// Makes the next `count` allocations fail (answer null); 0 turns it off.
void failNextAllocations(int count);
// Lets `skip` allocations through, then makes the `count` after them fail; a count of 0 turns
// failing off. Walking `skip` from 0 makes each allocation of an operation fail in turn.
void failAllocationsAfter(std::int64_t skip, int count);
// The allocations answered null by failNextAllocations since the process started, so that a
// test of a failure path can check that its failure happened.
std::int64_t failedAllocations();
// Frees the blocks held by the temporary-string pool (they count as live
// blocks while pooled) and empties it.
void freeTempStringBlocks();
} // namespace testing

} // namespace BaseDLL

// Registers a class record at construction; init() assigns codes and masks.
class MetaClassInitializer {
public:
    explicit MetaClassInitializer(HCLRuntimeClass* record);
    // Codes every record registered so far (and not yet coded) so that
    // (D.code & B.mask) == B.code exactly when D is B or derives from B.
    static void init();
    // Records registered so far, in registration order (for tests and tools).
    static std::size_t registeredCount();
    static const HCLRuntimeClass* registered(std::size_t index);
};

// The host counter from which each run-time class takes its id.
extern int uniqueClassIdCounter;

// The host's coordinate type.
struct DCoordinate3d {
    double x;
    double y;
    double z;
};
