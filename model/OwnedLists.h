// Owned wrappers: wrapping an element's child or children, appending without losing a wrapper,
// and deleting them all.
#pragma once

#include <telmur/Containers.h>

#include <telmur_api.h>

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

// Wraps the children that `get` lists for element, in the SDK's order, each by the `create` of
// the list's wrapper class (so each gets its most specific class), and appends them. The SDK's
// list lives until its wrappers exist; null children and wrappers that cannot be allocated are
// left out.
template <class T, class Owner, class Element, class Child>
void wrapAll(ACL_PointerVector<T>& list, const Owner& element,
             void (Element::*get)(telmur_api::Array<Child*>&) const, telmur_api::Result* result) {
    telmur_api::Array<Child*> children;
    (element.*get)(children);
    for (Child* child : children)
        if (child)
            append(list, T::create(*child, result));
}

// The wrapper of child by the `create` of T (so it gets its most specific class), owned by the
// caller; null for a null child and when memory ran out.
template <class T, class Child> T* wrapOne(Child* child, telmur_api::Result* result) {
    return child ? T::create(*child, result) : nullptr;
}

// Deletes the wrappers in list order through their virtual destructors, then frees the buffer.
template <class T> void deleteAll(ACL_PointerVector<T>& list) noexcept {
    for (T* wrapper : list)
        delete wrapper;
    list.removeAllFreeBuf();
}

} // namespace TELMUR_OwnedLists
