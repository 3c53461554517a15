// Kinematic constraint wrappers, what has behaviour: the limits of joint limits through their
// range and the unique driver component of a type. The rest of the classes follows from the
// schema (wrappers/generated/Constraints.cpp).
#include <telmur/wrappers/Constraints.h>

bool TELMURWrapper_JointLimits::hasLowerLimit() const noexcept {
    // False has two causes: there is no range at all, or there is a range without a lower limit.
    // The null test must come first, since the right-hand side dereferences m_range.
    return m_range && m_range->hasLowerLimit();
}

bool TELMURWrapper_JointLimits::hasUpperLimit() const noexcept {
    return m_range && m_range->hasUpperLimit();
}

double TELMURWrapper_JointLimits::getLowerLimit() const noexcept {
    // The 0.0 for a missing range is only a filler and looks the same as a real limit of 0.0. For
    // a range from 0.0 to 90.0, hasLowerLimit() is true and this gives 0.0; with no range
    // hasLowerLimit() is false and this gives 0.0 too. Ask hasLowerLimit() before using the
    // number.
    return m_range ? m_range->getLowerLimit() : 0.0;
}

double TELMURWrapper_JointLimits::getUpperLimit() const noexcept {
    // Follows the same rule as the lower limit: the number means something only when
    // hasUpperLimit() is true.
    return m_range ? m_range->getUpperLimit() : 0.0;
}

const TELMURWrapper_DriverComponent* TELMURWrapper_DriverData::getUniqueDriverComponent(
    TELMURWrapper_DriverComponent::DriverType type) const noexcept {
    // Scans for a component of the wanted type and gives it back only if it is the sole one. For
    // components of types A, B, A, asking for B returns the second entry, while asking for A
    // returns null when the scan meets the third.
    const TELMURWrapper_DriverComponent* found = nullptr;
    for (const TELMURWrapper_DriverComponent* component : m_components) {
        // Null entries in the list are passed over, so they neither match nor count as duplicates.
        if (!component || component->getDriverType() != type)
            continue;
        // This test has to stand before the assignment below; otherwise a later match would
        // silently replace the first one.
        if (found)
            return nullptr; // a second one: not unique
        found = component;
    }
    // Still null when nothing matched. A caller thus cannot tell "none" from "several" by the
    // result alone.
    return found;
}

const TELMURWrapper_DriverComponent* TELMURWrapper_ConstraintInstance::getUniqueDriverComponent(
    TELMURWrapper_DriverComponent::DriverType type) const noexcept {
    // Adds a third reason for a null result: the instance has no driver data. The pointer returned
    // still belongs to the driver data, so the caller must not delete it.
    return m_driverData ? m_driverData->getUniqueDriverComponent(type) : nullptr;
}
