// Checked builds: the objects that a live object of the library points into, so that deleting
// them first (the data before its document, the document before a root made from it) stops the
// program at the deletion instead of leaving dangling pointers. Every build but Release and
// MinSizeRel checks (the build defines TELMUR_LIFETIME_CHECKS); without the definition, builds
// without NDEBUG do. Unchecked builds keep nothing.
//
// The uses are counted per object in a small fixed table (no allocation, so allocator counts
// are not affected); past its capacity further objects are simply not checked.
#pragma once

#ifndef TELMUR_LIFETIME_CHECKS
#ifdef NDEBUG
#define TELMUR_LIFETIME_CHECKS 0
#else
#define TELMUR_LIFETIME_CHECKS 1
#endif
#endif

namespace TELMUR_LiveUses {

#if !TELMUR_LIFETIME_CHECKS
inline void add(const void*) noexcept {}
inline void remove(const void*) noexcept {}
inline bool isUsed(const void*) noexcept {
    return false;
}
inline void expectUnused(const void*, const char*) noexcept {}
#else
// One more live use of the object.
void add(const void* object) noexcept;
// One use fewer.
void remove(const void* object) noexcept;
// True while the object has a live use.
bool isUsed(const void* object) noexcept;
// Stops the program with the message on standard error while the object has a live use.
void expectUnused(const void* object, const char* message) noexcept;
#endif

} // namespace TELMUR_LiveUses
