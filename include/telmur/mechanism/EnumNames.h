// Names of the library's enumerations for people: lower-case words ("constant velocity",
// "out of memory"), stable from one version to the next. A value outside its enumeration is
// "unknown". The JSON output keeps writing the numbers.
#pragma once

#include <telmur/mechanism/Root.h>

const char* TELMUR_nameOf(TELMURTypes::JointType value) noexcept;
const char* TELMUR_nameOf(TELMURTypes::DegreeOfFreedom value) noexcept;
const char* TELMUR_nameOf(TELMURWrapper_Constraint::ConstraintType value) noexcept;
const char* TELMUR_nameOf(TELMURWrapper_DriverComponent::DriverType value) noexcept;
const char* TELMUR_nameOf(TELMURWrapper_GDEReference::RelationshipType value) noexcept;
const char* TELMUR_nameOf(TELMURWrapper_Marker::MarkerType value) noexcept;
const char* TELMUR_nameOf(TELMURWrapper_Transform::TransformationType value) noexcept;
const char* TELMUR_nameOf(TELMUR_MechanismConstraint::JointSupport value) noexcept;
const char* TELMUR_nameOf(TELMUR_MechanismLinkResolver::Lookup value) noexcept;
const char* TELMUR_nameOf(TELMUR_MechanismRoot::CandidateOutcome value) noexcept;
const char* TELMUR_nameOf(TELMUR_MechanismAnalysis::Status value) noexcept;
