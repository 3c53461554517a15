#include "EndOfRun.h"

#include "Kinematics.h"

#include <telmur/TELMUR.h>

#include <new>
#include <type_traits>
#include <utility>

#if defined(__SANITIZE_ADDRESS__)
#define TELMUR_IMPORT_WATCHED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(leak_sanitizer)
#define TELMUR_IMPORT_WATCHED 1
#endif
#endif
#ifndef TELMUR_IMPORT_WATCHED
#define TELMUR_IMPORT_WATCHED 0
#endif
// The build defines it for every file (0 in Release and MinSizeRel), so that the host and the
// library agree on whether the library checks its objects' lifetimes.
#ifndef TELMUR_LIFETIME_CHECKS
#error "TELMUR_LIFETIME_CHECKS is defined by the build (CMakeLists.txt) for every file"
#endif

namespace telmur_import {

namespace {

// Where the import's objects stay until the process ends: static storage, so that keeping them
// allocates nothing (a failed allocation here would report a complete run as out of memory),
// and never destroyed, so that nothing deletes them at exit either. A leak checker that walks
// memory (valgrind's) sees them as still reachable. The pointers are volatile: stores that
// nothing reads would otherwise be optimised away, and the objects would look lost.
alignas(MechanismAnalysis) unsigned char s_mechanismStorage[sizeof(MechanismAnalysis)];
MechanismAnalysis* volatile s_mechanism = nullptr;
TELMUR_Document* volatile s_document = nullptr;
TELMUR_Data* volatile s_data = nullptr;

// Kept by moving, which allocates nothing and cannot throw.
static_assert(std::is_nothrow_move_constructible_v<MechanismAnalysis>);

} // namespace

bool leavesImportToExit() {
    return !TELMUR_IMPORT_WATCHED && !TELMUR_LIFETIME_CHECKS;
}

void endImport(bool processEnds, MechanismAnalysis& mechanism,
               std::unique_ptr<TELMUR_Document>& document, std::unique_ptr<TELMUR_Data>& data) {
    if (processEnds && leavesImportToExit() && !s_data) {
        s_mechanism = new (s_mechanismStorage) MechanismAnalysis(std::move(mechanism));
        s_document = document.release();
        s_data = data.release();
        return;
    }
    mechanism.reset();
    document.reset();
    data.reset();
}

} // namespace telmur_import
