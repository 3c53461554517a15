// Mechanism constraints: one joint of a mechanism, made from a constraint instance, with its
// constraint definition, joint type, markers, joint limits and driver, and the test of whether
// the tree building supports it.
//
// Ownership: a constraint owns only the buffer of its marker list; the constraint instance, the
// constraint, the joint limits, the driver component and the markers belong to the document,
// which must outlive it.
#pragma once

#include <telmur/Wrappers.h>

class JsonObj;

class TELMUR_MechanismConstraint : public TELMUR_ObjectBase {
    TELMUR_DECLARE_RUNTIME_CLASS(TELMUR_MechanismConstraint);

public:
    using Markers = ACL_PointerVector<TELMURWrapper_Marker>;

    // A new constraint for the instance, owned by the caller; null when memory ran out.
    static TELMUR_MechanismConstraint* create(const TELMURWrapper_ConstraintInstance& instance);

    // Copies point to the same wrappers and hold their own copy of the marker list.
    TELMUR_MechanismConstraint(const TELMUR_MechanismConstraint&) = default;
    TELMUR_MechanismConstraint(TELMUR_MechanismConstraint&&) = default;
    TELMUR_MechanismConstraint& operator=(const TELMUR_MechanismConstraint&) = default;
    TELMUR_MechanismConstraint& operator=(TELMUR_MechanismConstraint&&) = default;
    // Frees the marker list's buffer.
    ~TELMUR_MechanismConstraint() override;

    // Whether the tree building can use the constraint, and if not, why.
    enum class JointSupport : std::int32_t {
        Supported = 0,            // a revolute or translational joint with two markers, or a
                                  // fixed joint with one
        NoDefinition = 1,         // the instanced definition is unresolved or not a constraint
        NoJointData = 2,          // the constraint definition has no joint data
        UnsupportedJointType = 3, // a joint type other than revolute, translational and fixed
        WrongNumberOfMarkers = 4, // a supported joint type with another number of markers
    };

    // True for a revolute or translational joint with exactly two markers and for a fixed joint
    // with exactly one; false without a constraint definition or joint data.
    bool isValidSupportedJoint() const;
    // Supported when isValidSupportedJoint, else the first reason in the order listed above.
    JointSupport getJointSupport() const;
    // The number of markers a joint of the type needs to be supported: 2 for revolute and
    // translational, 1 for fixed, 0 for a type that is not supported.
    static int getRequiredNumMarkers(TELMURTypes::JointType type) noexcept;
    // The joint data's type; Unset without a constraint definition or joint data.
    TELMURTypes::JointType getJointType() const;
    // The one joint limits object of the instance's property group; null when there is none or
    // more than one.
    const TELMURWrapper_JointLimits* getJointLimits() const noexcept;
    // The instance's one driver component of type Constant; null when there is none or more.
    const TELMURWrapper_DriverComponent* getDriverComponent() const noexcept;
    // The number of target markers.
    int getNumMarkers() const noexcept { return m_markers.size(); }
    // The marker at index i, which must lie in 0 to getNumMarkers() - 1.
    const TELMURWrapper_Marker* getMarker(int i) const noexcept { return m_markers[i]; }
    // True when the marker is one of the target markers (by address).
    bool hasMarker(const TELMURWrapper_Marker* marker) const noexcept;
    // The constraint instance's identifier.
    const ACL_String& getID() const noexcept;

    // The instance the constraint was made from.
    const TELMURWrapper_ConstraintInstance* getConstraintInstance() const noexcept {
        return m_instance;
    }
    // The instanced constraint definition, or null when it is unresolved or not a constraint.
    const TELMURWrapper_Constraint* getConstraint() const noexcept {
        const TELMURWrapper_Managed* instanced = m_instance->getResolvedInstancedRef();
        return instanced && instanced->isKindOf(TELMURWrapper_Constraint::Class())
                   ? static_cast<const TELMURWrapper_Constraint*>(instanced)
                   : nullptr;
    }
    // The target markers, in the order of the target references.
    const Markers& getMarkers() const noexcept { return m_markers; }

    // "MechanismConstraint".
    const ACL_String& getObjectTypeName() const override;
    // "ClassType", then "Instance", "Master" (the constraint definition) and "Markers", each
    // when present.
    void writeToJson(JsonObj& obj) const override;

private:
    // Sets markersLost when a marker could not be kept for want of memory.
    TELMUR_MechanismConstraint(const TELMURWrapper_ConstraintInstance& instance, bool& markersLost);
    JointSupport findJointSupport() const;

    // The constraint definition, the joint limits and the driver component are read from the
    // instance when asked (a pointer read, or a scan of a few properties or driver
    // components): a constraint is one of many thousands, and every pointer it holds is held
    // that many times.
    const TELMURWrapper_ConstraintInstance* m_instance; // not owned, never null
    Markers m_markers;                                  // markers not owned
    JointSupport m_support; // worked out once: nothing it depends on changes
};
