// All of the loader's dynamic initialisation, in one translation unit.
//
// C++ orders the initialisation of statics within one translation unit (in
// the order they are defined) but not across units. The order here is the
// order the host relies on, so every static that needs code to run at start-up
// is defined in this file and nowhere else; every other file of the loader has
// only constant-initialised statics with trivial destructors (checked by
// tests/module/StaticInitTest.cpp). Destruction runs in the reverse order:
// the module entry trigger, defined last, detaches first.
//
// Order: the static strings; then the run-time classes in the order of the
// class table, each taking its id and registering its record (with the
// wrappers' type-name strings as they come); then the static tables; last the
// module entry trigger, which calls DllMain with process attach.
#include <telmur/Model.h>
#include <telmur/Module.h>
#include <telmur/mechanism/Component.h>
#include <telmur/mechanism/Link.h>
#include <telmur/mechanism/Root.h>
#include <telmur/wrappers/Constraints.h>
#include <telmur/wrappers/DesignElements.h>
#include <telmur/wrappers/MechanismWrappers.h>
#include <telmur/wrappers/ProductStructure.h>
#include <telmur/wrappers/ProductStructureUsage.h>

#include "base/StaticStrings.h"
#include "base/TypeNames.h"
#include "model/IdentityMap.h"
#include "model/LiveModels.h"
#include "module/ModuleEntry.h"
#include "platform/win32/Win32.h"

// ---------------------------------------------------------------------------
// Static strings: blocks whose count starts at 2, so no release frees them.
// ---------------------------------------------------------------------------
namespace TELMUR_Strings {
namespace {
#define TELMUR_STATIC_STRING(name, text) constinit ACL_StaticStringBlock name##Block{text};
#include "base/StaticStrings.def"
#undef TELMUR_STATIC_STRING
} // namespace
#define TELMUR_STATIC_STRING(name, text) const ACL_String name{name##Block};
#include "base/StaticStrings.def"
#undef TELMUR_STATIC_STRING
constinit const ACL_String s_null;
} // namespace TELMUR_Strings

// ---------------------------------------------------------------------------
// Run-time classes, in the order of the class table: each takes its class id
// (the next multiple of 65536 from the host counter) and then registers its
// record.
// ---------------------------------------------------------------------------

// TELMUR_Base takes an id and is never registered.
constinit HCLRuntimeClass TELMUR_Base::myHCLRuntimeClass{
    nullptr, 0, 0, "TELMUR_Base", sizeof(TELMUR_Base), nullptr};
std::int32_t TELMUR_Base::uniqueClassId = TELMUR_RuntimeClassDetail::takeClassId();

// The classes after it, with the wrappers' type names (count 1, built here, released at
// unload) each right after its class registers: one line each in module/RuntimeClasses.def,
// written from the schema.
#define TELMUR_RUNTIME_CLASS(cls, base) TELMUR_DEFINE_RUNTIME_CLASS(cls, base);
#define TELMUR_WRAPPER_CLASS(name, base)                                                           \
    TELMUR_DEFINE_RUNTIME_CLASS(TELMURWrapper_##name, TELMURWrapper_##base);                       \
    const ACL_String TELMUR_TypeNames::s_##name(#name);
#include "module/RuntimeClasses.def"
#undef TELMUR_WRAPPER_CLASS
#undef TELMUR_RUNTIME_CLASS

// ---------------------------------------------------------------------------
// Static tables, constructed empty before the module is attached.
// ---------------------------------------------------------------------------

// The identity map of identified wrappers.
constinit TELMUR_IdentityMap TELMURWrapper_IdObject::s_objects;

// The loaded documents that have a live model.
constinit ACL_ScalarVector<const telmur60::Document*> TELMUR_LiveModels::s_documents;

// The identity matrix and zero coordinate that an identity transform answers.
constinit const TELMUR_Matrix_4x4 TELMURWrapper_Transform::s_identityMatrix{};
constinit const DCoordinate3d TELMURWrapper_Transform::s_zeroCoordinate{0.0, 0.0, 0.0};

// The name cache of the mechanism analysis: entries at fixed addresses; released at unload (each
// entry's two strings, then the index).
constinit TELMUR_Naming::NameCache TELMUR_Naming::s_nameCache;

// ---------------------------------------------------------------------------
// Last: process attach once everything above exists; process detach before
// any of it is destroyed.
// ---------------------------------------------------------------------------
namespace {
win32::ModuleEntry s_moduleEntry(&DllMain);
} // namespace
