// The type names of the wrapper classes, as their getObjectTypeName() gives
// them: built at start-up in module/StaticInit.cpp, one after each class's
// registration, and released at unload.
#pragma once

#include <telmur/Module.h>

namespace TELMUR_TypeNames {
// The definition macro stringizes its argument, so ApplicationRef becomes s_ApplicationRef holding
// "ApplicationRef", without the TELMURWrapper_ prefix of the class. Its definition uses a
// qualified name, which compiles only when the name is declared here first; TELMURWrapper_Object
// is registered without such a string.
extern const ACL_String s_ApplicationRef;
extern const ACL_String s_IdObject;
extern const ACL_String s_DescriptionObject;
extern const ACL_String s_AttribOwner;
extern const ACL_String s_DriverComponent;
extern const ACL_String s_DriverData;
extern const ACL_String s_Entity3D;
extern const ACL_String s_Managed;
extern const ACL_String s_GDE;
// The position of a line here has no effect on construction: the definitions in StaticInit.cpp set
// the order, there GDE before the Constraint derived from it.
extern const ACL_String s_Constraint;
extern const ACL_String s_Structure;
extern const ACL_String s_Mechanism;
extern const ACL_String s_StructureRevision;
extern const ACL_String s_MechanismRevision;
extern const ACL_String s_StructureRevisionView;
extern const ACL_String s_MechanismRevisionView;
extern const ACL_String s_StructureUsage;
extern const ACL_String s_Instance;
extern const ACL_String s_GDEInstance;
extern const ACL_String s_ConstraintInstance;
extern const ACL_String s_MechanismInstance;
extern const ACL_String s_Occurrence;
extern const ACL_String s_MechanismOccurrence;
extern const ACL_String s_ExternalReference;
extern const ACL_String s_GDEReference;
extern const ACL_String s_ConstraintTargetRef;
extern const ACL_String s_JointData;
extern const ACL_String s_Marker;
extern const ACL_String s_Property;
extern const ACL_String s_JointLimits;
extern const ACL_String s_PropertyGroup;
extern const ACL_String s_RangeWithUnit;
extern const ACL_String s_Attribute;
extern const ACL_String s_UserData;
extern const ACL_String s_EntityRef;
extern const ACL_String s_LocatorRef;
extern const ACL_String s_ViewControl;
extern const ACL_String s_DocumentHeader;
extern const ACL_String s_Transform;
// Defined last of these names, so destroyed first; the module entry trigger is defined later
// still, so process detach runs while the names exist.
extern const ACL_String s_UserValue;
} // namespace TELMUR_TypeNames
