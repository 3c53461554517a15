// Mechanism constraints: what the tree building needs of a constraint instance, the test of
// supported joints and the JSON.
#include <telmur/mechanism/Constraint.h>

#include "base/StaticStrings.h"

namespace {

// The one joint limits object among the properties of the instance's property group; null
// without a group, without one, or with two or more.
const TELMURWrapper_JointLimits*
uniqueJointLimits(const TELMURWrapper_ConstraintInstance& instance) {
    const TELMURWrapper_PropertyGroup* group = instance.getPropertyGroup();
    if (!group)
        return nullptr;
    const TELMURWrapper_JointLimits* found = nullptr;
    for (const TELMURWrapper_Property* property : group->getProperties()) {
        // Null entries and properties of other classes do not count, so limits standing among them
        // are still the only ones.
        if (!property || !property->isKindOf(TELMURWrapper_JointLimits::Class()))
            continue;
        if (found)
            return nullptr;
        found = static_cast<const TELMURWrapper_JointLimits*>(property);
    }
    return found;
}

// The target of a target reference when it is resolved to a marker; otherwise null.
TELMURWrapper_Marker* targetMarker(const TELMURWrapper_ConstraintTargetRef* target) {
    // A missing target reference and an unresolved one both end as null here, so callers need a
    // single test.
    TELMURWrapper_AttribOwner* resolved = target ? target->getResolvedTarget() : nullptr;
    if (resolved && resolved->isKindOf(TELMURWrapper_Marker::Class()))
        return static_cast<TELMURWrapper_Marker*>(resolved);
    return nullptr;
}

} // namespace

TELMUR_MechanismConstraint*
TELMUR_MechanismConstraint::create(const TELMURWrapper_ConstraintInstance& instance) {
    bool markersLost = false;
    TELMUR_MechanismConstraint* constraint = new TELMUR_MechanismConstraint(instance, markersLost);
    if (!constraint)
        return nullptr;
    // A marker left out for want of memory would change which joints are supported.
    if (!markersLost)
        return constraint;
    delete constraint;
    return nullptr;
}

TELMUR_MechanismConstraint::TELMUR_MechanismConstraint(
    const TELMURWrapper_ConstraintInstance& instance, bool& markersLost)
    : m_instance(&instance) {
    // The list gets the room of its markers at once (there are one or two): a buffer grown
    // step by step would hold four slots. A list that could not get the room grows as it goes.
    int found = 0;
    for (const TELMURWrapper_ConstraintTargetRef* target : instance.getTargetRefs())
        found += targetMarker(target) ? 1 : 0;
    if (found > 0)
        m_markers.reserve(static_cast<unsigned>(found));
    for (const TELMURWrapper_ConstraintTargetRef* target : instance.getTargetRefs())
        if (TELMURWrapper_Marker* marker = targetMarker(target)) {
            const int before = m_markers.size();
            m_markers.push_back(marker);
            markersLost = markersLost || m_markers.size() == before;
        }
    m_support = findJointSupport();
}

TELMUR_MechanismConstraint::~TELMUR_MechanismConstraint() = default;

const TELMURWrapper_JointLimits* TELMUR_MechanismConstraint::getJointLimits() const noexcept {
    return uniqueJointLimits(*m_instance);
}

const TELMURWrapper_DriverComponent*
TELMUR_MechanismConstraint::getDriverComponent() const noexcept {
    return m_instance->getUniqueDriverComponent(TELMURWrapper_DriverComponent::Constant);
}

bool TELMUR_MechanismConstraint::isValidSupportedJoint() const {
    return getJointSupport() == JointSupport::Supported;
}

TELMUR_MechanismConstraint::JointSupport TELMUR_MechanismConstraint::getJointSupport() const {
    return m_support;
}

TELMUR_MechanismConstraint::JointSupport TELMUR_MechanismConstraint::findJointSupport() const {
    const TELMURWrapper_Constraint* constraint = getConstraint();
    if (!constraint)
        return JointSupport::NoDefinition;
    if (!constraint->hasJointData())
        return JointSupport::NoJointData;
    const int required = getRequiredNumMarkers(constraint->getJointData().getType());
    if (required == 0)
        return JointSupport::UnsupportedJointType;
    return m_markers.size() == required ? JointSupport::Supported
                                        : JointSupport::WrongNumberOfMarkers;
}

// This switch alone decides which joint types count as supported; a type added here is accepted by
// getJointSupport as soon as its marker number fits.
int TELMUR_MechanismConstraint::getRequiredNumMarkers(TELMURTypes::JointType type) noexcept {
    switch (type) {
    case TELMURTypes::JointType::Revolute:
    case TELMURTypes::JointType::Translational:
        return 2;
    case TELMURTypes::JointType::Fixed:
        return 1;
    default:
        return 0;
    }
}

TELMURTypes::JointType TELMUR_MechanismConstraint::getJointType() const {
    const TELMURWrapper_Constraint* constraint = getConstraint();
    if (!constraint || !constraint->hasJointData())
        return TELMURTypes::JointType::Unset;
    return constraint->getJointData().getType();
}

// Compares addresses, not contents. Null is never found, because the constructor stores no null
// markers.
bool TELMUR_MechanismConstraint::hasMarker(const TELMURWrapper_Marker* marker) const noexcept {
    for (const TELMURWrapper_Marker* own : m_markers)
        if (own == marker)
            return true;
    return false;
}

const ACL_String& TELMUR_MechanismConstraint::getID() const noexcept {
    return m_instance->getID();
}

const ACL_String& TELMUR_MechanismConstraint::getObjectTypeName() const {
    return TELMUR_Strings::s_MechanismConstraint;
}

void TELMUR_MechanismConstraint::writeToJson(JsonObj& obj) const {
    TELMUR_ObjectBase::writeToJson(obj);
    if (m_instance)
        writeObjectToJson(obj, TELMUR_Strings::s_Instance, *m_instance);
    if (const TELMURWrapper_Constraint* constraint = getConstraint())
        writeObjectToJson(obj, TELMUR_Strings::s_Master, *constraint);
    if (!m_markers.isEmpty()) {
        if (JsonArray* markers = writeEmptyArrayToJson(obj, TELMUR_Strings::s_Markers))
            for (const TELMURWrapper_Marker* marker : m_markers)
                writeObjectToJson(*markers, *marker);
    }
}
