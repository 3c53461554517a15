// The pool of free 256-byte blocks for temporary strings.
#include <Halvoran/BaseDLL.h>

namespace BaseDLL {

namespace {
constexpr std::uint32_t kPoolCapacity = sizeof(TempStringBlocks::blocks) / sizeof(void*);
constexpr std::size_t kBlockSize = 256;
} // namespace

TempStringBlocks ACL_TempStringMinSizeBlocks = {};

void* takeTempStringBlock() {
    TempStringBlocks& pool = ACL_TempStringMinSizeBlocks;
    // The pool is exported data; a count beyond the capacity is treated as
    // empty rather than read past the array.
    if (pool.count > 0 && pool.count <= kPoolCapacity) {
        --pool.count;
        return pool.blocks[pool.count];
    }
    return FastMalloc(kBlockSize);
}

void giveTempStringBlock(void* block) {
    if (!block)
        return; // a null block in the pool would later look like a failed allocation
    TempStringBlocks& pool = ACL_TempStringMinSizeBlocks;
    if (pool.count < kPoolCapacity) {
        pool.blocks[pool.count] = block;
        ++pool.count;
        return;
    }
    FastFree(block);
}

namespace testing {

void freeTempStringBlocks() {
    TempStringBlocks& pool = ACL_TempStringMinSizeBlocks;
    const std::uint32_t count = pool.count <= kPoolCapacity ? pool.count : kPoolCapacity;
    for (std::uint32_t i = 0; i < count; ++i) {
        FastFree(pool.blocks[i]);
        pool.blocks[i] = nullptr;
    }
    pool.count = 0;
}

} // namespace testing

} // namespace BaseDLL
