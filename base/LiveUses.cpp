// The table of live uses of checked builds: a scan of a few slots, done only when an object
// that may be in use is created or deleted.
#include "base/LiveUses.h"

#if TELMUR_LIFETIME_CHECKS

#include <cstdio>
#include <cstdlib>

namespace {

struct Use {
    const void* object;
    int count;
};

constexpr int kSlots = 64;
Use s_uses[kSlots];
int s_inUse = 0; // slots with a count

Use* find(const void* object) noexcept {
    for (Use& use : s_uses)
        if (use.count > 0 && use.object == object)
            return &use;
    return nullptr;
}

} // namespace

namespace TELMUR_LiveUses {

void add(const void* object) noexcept {
    if (Use* use = find(object)) {
        ++use->count;
        return;
    }
    for (Use& use : s_uses)
        if (use.count == 0) {
            use = {object, 1};
            ++s_inUse;
            return;
        }
}

void remove(const void* object) noexcept {
    if (Use* use = find(object))
        if (--use->count == 0)
            --s_inUse;
}

bool isUsed(const void* object) noexcept {
    return s_inUse > 0 && find(object) != nullptr;
}

void expectUnused(const void* object, const char* message) noexcept {
    if (!isUsed(object))
        return;
    std::fprintf(stderr, "TELMUR loader: %s\n", message);
    std::abort();
}

} // namespace TELMUR_LiveUses

#endif
