// Marker lists shared by components and their part definition elements.
#pragma once

#include <telmur/Containers.h>

class TELMURWrapper_Marker;

namespace TELMUR_MarkerLists {

// True when the list holds the marker (pointer comparison).
inline bool contains(const ACL_PointerVector<TELMURWrapper_Marker>& markers,
                     const TELMURWrapper_Marker* marker) {
    return markers.find(const_cast<TELMURWrapper_Marker*>(marker)) >= 0;
}

// Appends the list to out, then removes `except` from the appended group, walking from its end
// (a marker moved into a freed slot has been looked at already).
inline void appendAllExcept(const ACL_PointerVector<TELMURWrapper_Marker>& markers,
                            const TELMURWrapper_Marker* except,
                            ACL_PointerVector<TELMURWrapper_Marker>& out) {
    const int first = out.size();
    out.addAll(markers);
    for (int i = out.size() - 1; i >= first; --i)
        if (out[i] == except)
            out.removeFast(i);
}

} // namespace TELMUR_MarkerLists
