// Test helpers for naming, part definition elements and components: the shared object-model
// and JSON helpers, the ids of marker lists, and a scoped name rule for the host's name check.
#pragma once

#include <telmur/SDK.h>
#include <telmur/mechanism/Component.h>

#include <Halvoran/BaseDLL.h>
#include <Halvoran/HostAPI.h>

#include "support/Fixtures.h"
#include "support/Loaded.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace parts_test {

using telmur_test::jsonOf;
using telmur_test::keysOf;

// A loaded document with its object model, its wrappers found by id.
using Model = telmur_test::LoadedModel;

// The ids of a list of markers, joined by spaces.
template <class Markers> std::string idsOf(const Markers& markers) {
    std::string ids;
    for (const TELMURWrapper_Marker* marker : markers) {
        if (!ids.empty())
            ids += ' ';
        ids += marker ? marker->getID().c_str() : "<null>";
    }
    return ids;
}

// Sets the host's name rule for the life of the object, then restores the host's own rule.
class ScopedNameRule {
public:
    explicit ScopedNameRule(std::function<int(const char*)> rule) {
        Halvoran::testing::setNameRule(std::move(rule));
    }
    ScopedNameRule(const ScopedNameRule&) = delete;
    ScopedNameRule& operator=(const ScopedNameRule&) = delete;
    ~ScopedNameRule() { Halvoran::testing::resetNameRule(); }
};

// A rule that accepts every name.
inline int acceptAll(const char*) {
    return 0;
}

} // namespace parts_test
