// Names of the enumerations: one table per enumeration, indexed by the value (every enumeration
// of the library numbers its values from 0 without gaps).
#include <telmur/mechanism/EnumNames.h>

#include <cstdint>

namespace {

// Turns enumeration values into fixed English text for display. Each TELMUR_nameOf overload picks
// the table for its enumeration and passes it with the value to nameIn, which uses the value as
// the index. N is deduced from the table, so the bound follows the number of entries. The tables
// are constant and nothing else is kept between calls, so the calls need no order.
template <class E, std::size_t N> const char* nameIn(const char* const (&names)[N], E value) {
    // Widening to a signed 64-bit integer lets one pair of comparisons reject both negative values
    // and values past the end, whatever the enumeration's underlying type.
    const auto index = static_cast<std::int64_t>(value);
    // The range test must come before the indexing, since a cast or corrupt value can lie outside
    // the table. With the five driver types, 4 gives "harmonic" and 5 gives "unknown".
    return index >= 0 && index < static_cast<std::int64_t>(N) ? names[index] : "unknown";
}

// Positions run along the rows, four to a row: "perpendicular" is 4, "fixed" is 6 and "planar" is
// 15. An entry inserted in the middle would shift every later name without a compile error.
const char* const s_jointTypes[] = {
    "unset",         "revolute",      "spherical",   "constant velocity",
    "perpendicular", "inline",        "fixed",       "in-plane",
    "universal",     "at-point",      "parallel",    "screw",
    "cylindrical",   "translational", "orientation", "planar",
};
const char* const s_degreesOfFreedom[] = {"unset", "x", "y", "z", "rx", "ry", "rz"};
// Some texts also occur among the joint types at other positions ("fixed" is 26 here, 6 there), so
// a name identifies a value only together with its enumeration.
const char* const s_constraintTypes[] = {
    "unset",
    "radius",
    "tangent",
    "equal curvature",
    "concentric",
    "midpoint",
    "angle 3D",
    "equal distance",
    "fixed parameter",
    "symmetric",
    "equal second derivative",
    "diameter",
    "coupler",
    "contact",
    "spring",
    "angle 2D",
    "coincident",
    "parallel",
    "perpendicular",
    "equal parameter",
    "equal radius",
    "force",
    "major radius",
    "joint",
    "minor radius",
    "touch align",
    "fixed",
    "half angle",
    "bushing",
    "equal length",
    "distance",
    "signed distance",
    "driver",
    "damper",
    "limits dependency",
    "length",
    "equal first derivative",
    "rigid",
    "equal direction",
};
const char* const s_driverTypes[] = {"unset", "general", "constant", "motor", "harmonic"};
// Read across, not down: "route" is 2, "process variable" is 3.
const char* const s_relationshipTypes[] = {
    "unset",         "process variable value",
    "route",         "process variable",
    "realisation",   "connection",
    "attached",      "mass",
    "misc",          "signal transmitter",
    "software",      "processor gateway",
    "signal value",  "shared associated",
    "signal source", "implementation",
    "signal target", "related",
    "redundancy",    "component",
    "implements",    "associated",
    "start",         "linked",
};
const char* const s_markerTypes[] = {
    "unset", "reference frame", "tool frame", "locator", "tool centre point frame", "base frame",
};
// Zero is a real kind here, with no "unset" entry before it.
const char* const s_transformationTypes[] = {"identity", "uniform scaling", "matrix",
                                             "translation"};
const char* const s_jointSupports[] = {
    "supported",
    "no definition",
    "no joint data",
    "unsupported joint type",
    "wrong number of markers",
};
const char* const s_lookups[] = {"indexed", "scanning"};
const char* const s_candidateOutcomes[] = {"unresolved", "built", "dropped", "out of memory"};
const char* const s_analysisStatuses[] = {
    "built",        "no mechanism view", "several mechanism views",
    "no candidate", "no hierarchy",      "out of memory",
};

} // namespace

// The result points to a string literal, so it is never null, stays valid for the whole run and
// must not be freed.
const char* TELMUR_nameOf(TELMURTypes::JointType value) noexcept {
    return nameIn(s_jointTypes, value);
}
const char* TELMUR_nameOf(TELMURTypes::DegreeOfFreedom value) noexcept {
    return nameIn(s_degreesOfFreedom, value);
}
// Nothing ties an enumeration to its table but the argument here: nameIn would compile with any
// other table.
const char* TELMUR_nameOf(TELMURWrapper_Constraint::ConstraintType value) noexcept {
    return nameIn(s_constraintTypes, value);
}
const char* TELMUR_nameOf(TELMURWrapper_DriverComponent::DriverType value) noexcept {
    return nameIn(s_driverTypes, value);
}
const char* TELMUR_nameOf(TELMURWrapper_GDEReference::RelationshipType value) noexcept {
    return nameIn(s_relationshipTypes, value);
}
const char* TELMUR_nameOf(TELMURWrapper_Marker::MarkerType value) noexcept {
    return nameIn(s_markerTypes, value);
}
const char* TELMUR_nameOf(TELMURWrapper_Transform::TransformationType value) noexcept {
    return nameIn(s_transformationTypes, value);
}
const char* TELMUR_nameOf(TELMUR_MechanismConstraint::JointSupport value) noexcept {
    return nameIn(s_jointSupports, value);
}
const char* TELMUR_nameOf(TELMUR_MechanismLinkResolver::Lookup value) noexcept {
    return nameIn(s_lookups, value);
}
const char* TELMUR_nameOf(TELMUR_MechanismRoot::CandidateOutcome value) noexcept {
    return nameIn(s_candidateOutcomes, value);
}
const char* TELMUR_nameOf(TELMUR_MechanismAnalysis::Status value) noexcept {
    return nameIn(s_analysisStatuses, value);
}
