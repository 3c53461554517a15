// Shared helpers of the container tests: allocator balance and elements that tell apart equal
// values.
#pragma once

#include "support/AllocatorBalance.h"

#include <vector>

namespace containers_test {

// Every test of the container suites checks that it gives back every block it took.
using telmur_test::AllocatorBalance;
using telmur_test::FailingAllocations;

// A scalar whose equality looks only at the key, so that the tag shows which of two equal
// elements an operation moved.
struct Tagged {
    int key;
    int tag;
    bool operator==(const Tagged& other) const { return key == other.key; }
};

inline int byKey(const Tagged* a, const Tagged* b) {
    return a->key - b->key;
}

template <class Vector> std::vector<int> tagsOf(const Vector& v) {
    std::vector<int> tags;
    for (const Tagged& t : v)
        tags.push_back(t.tag);
    return tags;
}

template <class Vector> std::vector<int> valuesOf(const Vector& v) {
    return std::vector<int>(v.begin(), v.end());
}

} // namespace containers_test
