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

#include "model/LiveModels.h"
#include "module/ModuleEntry.h"
#include "module/StaticStrings.h"
#include "module/TypeNames.h"
#include "platform/win32/Win32.h"

// ---------------------------------------------------------------------------
// Static strings: blocks whose count starts at 2, so no release frees them.
// ---------------------------------------------------------------------------
namespace TELMUR_Strings {
namespace {
#define TELMUR_STATIC_STRING(name, text) constinit ACL_StaticStringBlock name##Block{text};
#include "module/StaticStrings.def"
#undef TELMUR_STATIC_STRING
} // namespace
#define TELMUR_STATIC_STRING(name, text) const ACL_String name{name##Block};
#include "module/StaticStrings.def"
#undef TELMUR_STATIC_STRING
constinit const ACL_String s_null;
} // namespace TELMUR_Strings

// ---------------------------------------------------------------------------
// Run-time classes, in the order of the class table: each takes its class id
// (the next multiple of 65536 from the host counter) and then registers its
// record. One line per class.
// ---------------------------------------------------------------------------

// TELMUR_Base takes an id and is never registered.
constinit HCLRuntimeClass TELMUR_Base::myHCLRuntimeClass{
    nullptr, 0, 0, "TELMUR_Base", sizeof(TELMUR_Base), nullptr};
std::int32_t TELMUR_Base::uniqueClassId = TELMUR_RuntimeClassDetail::takeClassId();

// The wrappers' type names (count 1, built here, released at unload) follow
// their classes.
#define TELMUR_DEFINE_TYPE_NAME(name) const ACL_String TELMUR_TypeNames::s_##name(#name)

TELMUR_DEFINE_RUNTIME_CLASS(TELMUR_Document, TELMUR_ObjectBase);
TELMUR_DEFINE_RUNTIME_CLASS(TELMUR_ObjectBase, TELMUR_Base);
TELMUR_DEFINE_RUNTIME_CLASS(TELMUR_MechanismDefinition, TELMUR_ObjectBase);
TELMUR_DEFINE_RUNTIME_CLASS(TELMUR_MechanismPartDefinitionElement, TELMUR_MechanismDefinition);
TELMUR_DEFINE_RUNTIME_CLASS(TELMUR_MechanismComponent, TELMUR_ObjectBase);
TELMUR_DEFINE_RUNTIME_CLASS(TELMUR_MechanismConstraint, TELMUR_ObjectBase);
TELMUR_DEFINE_RUNTIME_CLASS(TELMUR_MechanismLink, TELMUR_ObjectBase);
TELMUR_DEFINE_RUNTIME_CLASS(TELMUR_MechanismRoot, TELMUR_MechanismDefinition);
TELMUR_DEFINE_RUNTIME_CLASS(TELMURWrapper_Object, TELMUR_ObjectBase);
TELMUR_DEFINE_RUNTIME_CLASS(TELMURWrapper_ApplicationRef, TELMURWrapper_Object);
TELMUR_DEFINE_TYPE_NAME(ApplicationRef);
TELMUR_DEFINE_RUNTIME_CLASS(TELMURWrapper_IdObject, TELMURWrapper_Object);
TELMUR_DEFINE_TYPE_NAME(IdObject);
TELMUR_DEFINE_RUNTIME_CLASS(TELMURWrapper_DescriptionObject, TELMURWrapper_IdObject);
TELMUR_DEFINE_TYPE_NAME(DescriptionObject);
TELMUR_DEFINE_RUNTIME_CLASS(TELMURWrapper_AttribOwner, TELMURWrapper_DescriptionObject);
TELMUR_DEFINE_TYPE_NAME(AttribOwner);
TELMUR_DEFINE_RUNTIME_CLASS(TELMURWrapper_DriverComponent, TELMURWrapper_AttribOwner);
TELMUR_DEFINE_TYPE_NAME(DriverComponent);
TELMUR_DEFINE_RUNTIME_CLASS(TELMURWrapper_DriverData, TELMURWrapper_AttribOwner);
TELMUR_DEFINE_TYPE_NAME(DriverData);
TELMUR_DEFINE_RUNTIME_CLASS(TELMURWrapper_Entity3D, TELMURWrapper_AttribOwner);
TELMUR_DEFINE_TYPE_NAME(Entity3D);
TELMUR_DEFINE_RUNTIME_CLASS(TELMURWrapper_Managed, TELMURWrapper_Entity3D);
TELMUR_DEFINE_TYPE_NAME(Managed);
TELMUR_DEFINE_RUNTIME_CLASS(TELMURWrapper_GDE, TELMURWrapper_Managed);
TELMUR_DEFINE_TYPE_NAME(GDE);
TELMUR_DEFINE_RUNTIME_CLASS(TELMURWrapper_Constraint, TELMURWrapper_GDE);
TELMUR_DEFINE_TYPE_NAME(Constraint);
TELMUR_DEFINE_RUNTIME_CLASS(TELMURWrapper_Structure, TELMURWrapper_Managed);
TELMUR_DEFINE_TYPE_NAME(Structure);
TELMUR_DEFINE_RUNTIME_CLASS(TELMURWrapper_Mechanism, TELMURWrapper_Structure);
TELMUR_DEFINE_TYPE_NAME(Mechanism);
TELMUR_DEFINE_RUNTIME_CLASS(TELMURWrapper_StructureRevision, TELMURWrapper_Managed);
TELMUR_DEFINE_TYPE_NAME(StructureRevision);
TELMUR_DEFINE_RUNTIME_CLASS(TELMURWrapper_MechanismRevision, TELMURWrapper_StructureRevision);
TELMUR_DEFINE_TYPE_NAME(MechanismRevision);
TELMUR_DEFINE_RUNTIME_CLASS(TELMURWrapper_StructureRevisionView, TELMURWrapper_Managed);
TELMUR_DEFINE_TYPE_NAME(StructureRevisionView);
TELMUR_DEFINE_RUNTIME_CLASS(TELMURWrapper_MechanismRevisionView,
                            TELMURWrapper_StructureRevisionView);
TELMUR_DEFINE_TYPE_NAME(MechanismRevisionView);
TELMUR_DEFINE_RUNTIME_CLASS(TELMURWrapper_StructureUsage, TELMURWrapper_Managed);
TELMUR_DEFINE_TYPE_NAME(StructureUsage);
TELMUR_DEFINE_RUNTIME_CLASS(TELMURWrapper_Instance, TELMURWrapper_StructureUsage);
TELMUR_DEFINE_TYPE_NAME(Instance);
TELMUR_DEFINE_RUNTIME_CLASS(TELMURWrapper_GDEInstance, TELMURWrapper_Instance);
TELMUR_DEFINE_TYPE_NAME(GDEInstance);
TELMUR_DEFINE_RUNTIME_CLASS(TELMURWrapper_ConstraintInstance, TELMURWrapper_GDEInstance);
TELMUR_DEFINE_TYPE_NAME(ConstraintInstance);
TELMUR_DEFINE_RUNTIME_CLASS(TELMURWrapper_MechanismInstance, TELMURWrapper_Instance);
TELMUR_DEFINE_TYPE_NAME(MechanismInstance);
TELMUR_DEFINE_RUNTIME_CLASS(TELMURWrapper_Occurrence, TELMURWrapper_StructureUsage);
TELMUR_DEFINE_TYPE_NAME(Occurrence);
TELMUR_DEFINE_RUNTIME_CLASS(TELMURWrapper_MechanismOccurrence, TELMURWrapper_Occurrence);
TELMUR_DEFINE_TYPE_NAME(MechanismOccurrence);
TELMUR_DEFINE_RUNTIME_CLASS(TELMURWrapper_ExternalReference, TELMURWrapper_AttribOwner);
TELMUR_DEFINE_TYPE_NAME(ExternalReference);
TELMUR_DEFINE_RUNTIME_CLASS(TELMURWrapper_GDEReference, TELMURWrapper_AttribOwner);
TELMUR_DEFINE_TYPE_NAME(GDEReference);
TELMUR_DEFINE_RUNTIME_CLASS(TELMURWrapper_ConstraintTargetRef, TELMURWrapper_GDEReference);
TELMUR_DEFINE_TYPE_NAME(ConstraintTargetRef);
TELMUR_DEFINE_RUNTIME_CLASS(TELMURWrapper_JointData, TELMURWrapper_AttribOwner);
TELMUR_DEFINE_TYPE_NAME(JointData);
TELMUR_DEFINE_RUNTIME_CLASS(TELMURWrapper_Marker, TELMURWrapper_AttribOwner);
TELMUR_DEFINE_TYPE_NAME(Marker);
TELMUR_DEFINE_RUNTIME_CLASS(TELMURWrapper_Property, TELMURWrapper_AttribOwner);
TELMUR_DEFINE_TYPE_NAME(Property);
TELMUR_DEFINE_RUNTIME_CLASS(TELMURWrapper_JointLimits, TELMURWrapper_Property);
TELMUR_DEFINE_TYPE_NAME(JointLimits);
TELMUR_DEFINE_RUNTIME_CLASS(TELMURWrapper_PropertyGroup, TELMURWrapper_AttribOwner);
TELMUR_DEFINE_TYPE_NAME(PropertyGroup);
TELMUR_DEFINE_RUNTIME_CLASS(TELMURWrapper_RangeWithUnit, TELMURWrapper_AttribOwner);
TELMUR_DEFINE_TYPE_NAME(RangeWithUnit);
TELMUR_DEFINE_RUNTIME_CLASS(TELMURWrapper_Attribute, TELMURWrapper_DescriptionObject);
TELMUR_DEFINE_TYPE_NAME(Attribute);
TELMUR_DEFINE_RUNTIME_CLASS(TELMURWrapper_UserData, TELMURWrapper_Attribute);
TELMUR_DEFINE_TYPE_NAME(UserData);
TELMUR_DEFINE_RUNTIME_CLASS(TELMURWrapper_EntityRef, TELMURWrapper_DescriptionObject);
TELMUR_DEFINE_TYPE_NAME(EntityRef);
TELMUR_DEFINE_RUNTIME_CLASS(TELMURWrapper_LocatorRef, TELMURWrapper_EntityRef);
TELMUR_DEFINE_TYPE_NAME(LocatorRef);
TELMUR_DEFINE_RUNTIME_CLASS(TELMURWrapper_ViewControl, TELMURWrapper_DescriptionObject);
TELMUR_DEFINE_TYPE_NAME(ViewControl);
TELMUR_DEFINE_RUNTIME_CLASS(TELMURWrapper_DocumentHeader, TELMURWrapper_IdObject);
TELMUR_DEFINE_TYPE_NAME(DocumentHeader);
TELMUR_DEFINE_RUNTIME_CLASS(TELMURWrapper_Transform, TELMURWrapper_IdObject);
TELMUR_DEFINE_TYPE_NAME(Transform);
TELMUR_DEFINE_RUNTIME_CLASS(TELMURWrapper_UserValue, TELMURWrapper_Object);
TELMUR_DEFINE_TYPE_NAME(UserValue);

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
