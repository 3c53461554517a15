// The SDK's enumerations of the wrapper classes as their numbers: a value takes the number of
// the first SDK constant of its enumeration that it equals, or Unset (0) when it equals none.
// The shared joint types and degrees of freedom are mapped by TELMURTypes (Types.h).
#pragma once

#include <telmur/Wrappers.h>

namespace TELMUR_Enumerations {

TELMURWrapper_Constraint::ConstraintType
toConstraintType(const telmur60::eConstraintEnum& value) noexcept;
TELMURWrapper_DriverComponent::DriverType toDriverType(const telmur60::eDriverEnum& value) noexcept;
TELMURWrapper_GDEReference::RelationshipType
toRelationshipType(const telmur60::eGDERelationshipType& value) noexcept;
TELMURWrapper_Marker::MarkerType toMarkerType(const telmur60::eMarkerEnum& value) noexcept;

} // namespace TELMUR_Enumerations
