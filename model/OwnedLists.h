// Lists of owned wrappers: appending without losing a wrapper, and deleting them all.
#pragma once

#include <telmur/Containers.h>

namespace TELMUR_OwnedLists {

// Appends an owned wrapper to its owner's list; when the list cannot grow the wrapper is
// deleted (it leaves the identity map) instead of being lost. A null wrapper is skipped.
template <class T, class W> void append(ACL_PointerVector<T>& list, W* wrapper) {
    if (!wrapper)
        return;
    if (T** slot = list.push_back_allocate())
        *slot = wrapper;
    else
        delete wrapper;
}

// Deletes the wrappers in list order through their virtual destructors, then frees the buffer.
template <class T> void deleteAll(ACL_PointerVector<T>& list) noexcept {
    for (T* wrapper : list)
        delete wrapper;
    list.removeAllFreeBuf();
}

} // namespace TELMUR_OwnedLists
