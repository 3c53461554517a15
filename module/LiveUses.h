// Debug builds: the objects that a live object of the library points into, so that deleting
// them first (the data before its document, the document before a root made from it) stops the
// program at the deletion instead of leaving dangling pointers. Release builds keep nothing.
//
// The uses are counted per object in a small fixed table (no allocation, so allocator counts
// are not affected); past its capacity further objects are simply not checked.
#pragma once

namespace TELMUR_LiveUses {

#ifdef NDEBUG
inline void add(const void*) noexcept {}
inline void remove(const void*) noexcept {}
inline bool isUsed(const void*) noexcept {
    return false;
}
#else
// One more live use of the object.
void add(const void* object) noexcept;
// One use fewer.
void remove(const void* object) noexcept;
// True while the object has a live use.
bool isUsed(const void* object) noexcept;
#endif

} // namespace TELMUR_LiveUses
