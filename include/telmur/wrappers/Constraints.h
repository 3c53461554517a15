// Kinematic constraint wrappers: constraints with their joint data, joint limits with their
// range, driver data with its components, constraint instances and their target references.
//
// Ownership: a constraint owns its joint data; joint limits own their range; driver data owns
// its components; a constraint instance owns its driver data and its target references. Every
// optional number is owned by the wrapper that holds it. A target is a CrossReference and owns
// nothing. The SDK elements belong to the loaded data (TELMUR_Data).
#pragma once

#include <telmur/wrappers/DesignElements.h>
#include <telmur/wrappers/Types.h>

#include <cstdint>

class JsonObj;

class TELMURWrapper_JointData;
class TELMURWrapper_RangeWithUnit;
class TELMURWrapper_DriverData;
class TELMURWrapper_DriverComponent;

// What a constraint is: its type and, for joints, its joint data.
class TELMURWrapper_Constraint : public TELMURWrapper_GDE {
    TELMUR_DECLARE_RUNTIME_CLASS(TELMURWrapper_Constraint);

public:
    // The constraint type, stored and written as its number (Joint is 23, Rigid 37).
    enum ConstraintType : std::int32_t {
        Unset = 0,
        Radius = 1,
        Tangent = 2,
        EqualCurvature = 3,
        Concentric = 4,
        Midpoint = 5,
        Angle3D = 6,
        EqualDistance = 7,
        FixedParameter = 8,
        Symmetric = 9,
        EqualSecondDerivative = 10,
        Diameter = 11,
        Coupler = 12,
        Contact = 13,
        Spring = 14,
        Angle2D = 15,
        Coincident = 16,
        Parallel = 17,
        Perpendicular = 18,
        EqualParameter = 19,
        EqualRadius = 20,
        Force = 21,
        MajorRadius = 22,
        Joint = 23,
        MinorRadius = 24,
        TouchAlign = 25,
        Fixed = 26,
        HalfAngle = 27,
        Bushing = 28,
        EqualLength = 29,
        Distance = 30,
        SignedDistance = 31,
        Driver = 32,
        Damper = 33,
        LimitsDependency = 34,
        Length = 35,
        EqualFirstDerivative = 36,
        Rigid = 37,
        EqualDirection = 38,
    };

    // A new wrapper, or null when allocation fails.
    static TELMURWrapper_Constraint* create(telmur60::Constraint& element,
                                            telmur_api::Result* result);
    // True for Constraint elements.
    static bool fitsMe(const telmur_api::Object& object);

    // Deletes the joint data.
    ~TELMURWrapper_Constraint() override;

    telmur60::Constraint& getTELMURConstraint();
    const telmur60::Constraint& getTELMURConstraint() const;

    // The type; Unset when the SDK's type is none of the known ones.
    ConstraintType getType() const noexcept { return m_type; }
    // True when the constraint has joint data.
    bool hasJointData() const noexcept { return m_jointData != nullptr; }
    // The joint data; ask hasJointData first.
    const TELMURWrapper_JointData& getJointData() const noexcept { return *m_jointData; }

    // "Constraint".
    const ACL_String& getObjectTypeName() const override;
    // As a managed element, then "ConstraintType" and "JointData" when there is one.
    void writeToJson(JsonObj& obj) const override;

protected:
    TELMURWrapper_Constraint(telmur60::Constraint& element, telmur_api::Result* result);

private:
    ConstraintType m_type;
    TELMURWrapper_JointData* m_jointData; // owned, null when none
};

// The joint of a constraint: its joint type.
class TELMURWrapper_JointData : public TELMURWrapper_AttribOwner {
    TELMUR_DECLARE_RUNTIME_CLASS(TELMURWrapper_JointData);

public:
    // A new wrapper, or null when allocation fails.
    static TELMURWrapper_JointData* create(telmur60::JointData& element,
                                           telmur_api::Result* result);
    // True for JointData elements.
    static bool fitsMe(const telmur_api::Object& object);

    ~TELMURWrapper_JointData() override;

    telmur60::JointData& getTELMURJointData();
    const telmur60::JointData& getTELMURJointData() const;

    // The joint type; Unset when the SDK's type is none of the known ones.
    TELMURTypes::JointType getType() const noexcept { return m_type; }

    // "JointData".
    const ACL_String& getObjectTypeName() const override;
    // As an attribute owner, then "JointType".
    void writeToJson(JsonObj& obj) const override;

protected:
    TELMURWrapper_JointData(telmur60::JointData& element, telmur_api::Result* result);

private:
    TELMURTypes::JointType m_type;
};

// How far a joint may move: a property with the degree of freedom and an optional range.
class TELMURWrapper_JointLimits : public TELMURWrapper_Property {
    TELMUR_DECLARE_RUNTIME_CLASS(TELMURWrapper_JointLimits);

public:
    // A new wrapper, or null when allocation fails.
    static TELMURWrapper_JointLimits* create(telmur60::JointLimits& element,
                                             telmur_api::Result* result);
    // True for JointLimits elements.
    static bool fitsMe(const telmur_api::Object& object);

    // Deletes the range.
    ~TELMURWrapper_JointLimits() override;

    telmur60::JointLimits& getTELMURJointLimits();
    const telmur60::JointLimits& getTELMURJointLimits() const;

    // The degree of freedom the limits apply to; Unset when unknown.
    TELMURTypes::DegreeOfFreedom getDegreeOfFreedom() const noexcept { return m_degreeOfFreedom; }
    // The range, or null when the limits have none.
    const TELMURWrapper_RangeWithUnit* getRangeWithUnit() const noexcept { return m_range; }
    // True when there is a range and it has that limit.
    bool hasLowerLimit() const noexcept;
    bool hasUpperLimit() const noexcept;
    // That limit of the range, or 0.0 when there is none.
    double getLowerLimit() const noexcept;
    double getUpperLimit() const noexcept;

    // "JointLimits".
    const ACL_String& getObjectTypeName() const override;
    // As an attribute owner, then "DegreeOfFreedom" and "RangeWithUnit" when there is one.
    void writeToJson(JsonObj& obj) const override;

protected:
    TELMURWrapper_JointLimits(telmur60::JointLimits& element, telmur_api::Result* result);

private:
    TELMURWrapper_RangeWithUnit* m_range; // owned, null when none
    TELMURTypes::DegreeOfFreedom m_degreeOfFreedom;
};

// A range of joint limits: optional lower and upper limits and the unit they are given in, taken
// as the SDK gives them (nothing converts by the unit).
class TELMURWrapper_RangeWithUnit : public TELMURWrapper_AttribOwner {
    TELMUR_DECLARE_RUNTIME_CLASS(TELMURWrapper_RangeWithUnit);

public:
    // A new wrapper, or null when allocation fails.
    static TELMURWrapper_RangeWithUnit* create(telmur60::RangeWithUnit& element,
                                               telmur_api::Result* result);
    // True for RangeWithUnit elements.
    static bool fitsMe(const telmur_api::Object& object);

    ~TELMURWrapper_RangeWithUnit() override;

    telmur60::RangeWithUnit& getTELMURRangeWithUnit();
    const telmur60::RangeWithUnit& getTELMURRangeWithUnit() const;

    bool hasLowerLimit() const noexcept { return m_lowerLimit.has(); }
    // The lower limit, or 0.0 when there is none.
    double getLowerLimit() const noexcept { return m_lowerLimit.get(); }
    bool hasUpperLimit() const noexcept { return m_upperLimit.has(); }
    // The upper limit, or 0.0 when there is none.
    double getUpperLimit() const noexcept { return m_upperLimit.get(); }
    bool hasUnit() const noexcept { return m_unit.has(); }
    // The unit as written ("deg", "mm"), or the null string when the document gives none.
    const ACL_String& getUnit() const noexcept { return m_unit.get(); }

    // "RangeWithUnit".
    const ACL_String& getObjectTypeName() const override;
    // As an attribute owner, then "LowerLimit", "UpperLimit" and "Unit" when present.
    void writeToJson(JsonObj& obj) const override;

protected:
    TELMURWrapper_RangeWithUnit(telmur60::RangeWithUnit& element, telmur_api::Result* result);

private:
    TELMUR_OptionalDouble m_lowerLimit;
    TELMUR_OptionalDouble m_upperLimit;
    TELMUR_OptionalString m_unit;
};

// One driven degree of freedom: the driver type, the degree of freedom and optional velocity
// and acceleration.
class TELMURWrapper_DriverComponent : public TELMURWrapper_AttribOwner {
    TELMUR_DECLARE_RUNTIME_CLASS(TELMURWrapper_DriverComponent);

public:
    // The driver type, stored and written as its number.
    enum DriverType : std::int32_t {
        Unset = 0,
        General = 1,
        Constant = 2,
        Motor = 3,
        Harmonic = 4,
    };

    // A new wrapper, or null when allocation fails.
    static TELMURWrapper_DriverComponent* create(telmur60::DriverComponent& element,
                                                 telmur_api::Result* result);
    // True for DriverComponent elements.
    static bool fitsMe(const telmur_api::Object& object);

    ~TELMURWrapper_DriverComponent() override;

    telmur60::DriverComponent& getTELMURDriverComponent();
    const telmur60::DriverComponent& getTELMURDriverComponent() const;

    // The driver type; Unset when the SDK's type is none of the known ones.
    DriverType getDriverType() const noexcept { return m_driverType; }
    // The driven degree of freedom; Unset when unknown.
    TELMURTypes::DegreeOfFreedom getDegreeOfFreedom() const noexcept { return m_degreeOfFreedom; }
    // A velocity of exactly 0.0 counts as none.
    bool hasVelocity() const noexcept { return m_velocity.has(); }
    // The velocity, or 0.0 when there is none.
    double getVelocity() const noexcept { return m_velocity.get(); }
    // An acceleration of exactly 0.0 counts as none.
    bool hasAcceleration() const noexcept { return m_acceleration.has(); }
    // The acceleration, or 0.0 when there is none.
    double getAcceleration() const noexcept { return m_acceleration.get(); }

    // "DriverComponent".
    const ACL_String& getObjectTypeName() const override;
    // As an attribute owner, then "DriverType", "DegreeOfFreedom", and "Velocity" and
    // "Acceleration" when present.
    void writeToJson(JsonObj& obj) const override;

protected:
    TELMURWrapper_DriverComponent(telmur60::DriverComponent& element, telmur_api::Result* result);

private:
    DriverType m_driverType;
    TELMURTypes::DegreeOfFreedom m_degreeOfFreedom;
    TELMUR_OptionalDouble m_velocity;
    TELMUR_OptionalDouble m_acceleration;
};

// How a constraint instance is driven: a list of driver components.
class TELMURWrapper_DriverData : public TELMURWrapper_AttribOwner {
    TELMUR_DECLARE_RUNTIME_CLASS(TELMURWrapper_DriverData);

public:
    // A new wrapper, or null when allocation fails.
    static TELMURWrapper_DriverData* create(telmur60::DriverData& element,
                                            telmur_api::Result* result);
    // True for DriverData elements.
    static bool fitsMe(const telmur_api::Object& object);

    // Deletes the components.
    ~TELMURWrapper_DriverData() override;

    telmur60::DriverData& getTELMURDriverData();
    const telmur60::DriverData& getTELMURDriverData() const;

    // The components, in the SDK's order.
    const ACL_PointerVector<TELMURWrapper_DriverComponent>& getDriverComponents() const noexcept {
        return m_components;
    }
    // The one component of that driver type, or null when there is none or more than one.
    const TELMURWrapper_DriverComponent*
    getUniqueDriverComponent(TELMURWrapper_DriverComponent::DriverType type) const noexcept;

    // "DriverData".
    const ACL_String& getObjectTypeName() const override;
    // As an attribute owner, then "DriverComponents" keyed by identifier when there is one.
    void writeToJson(JsonObj& obj) const override;

protected:
    TELMURWrapper_DriverData(telmur60::DriverData& element, telmur_api::Result* result);

private:
    ACL_PointerVector<TELMURWrapper_DriverComponent> m_components; // owned
};

// Where a constraint is placed in a mechanism: a design-element instance with optional driver
// data and the target references that say what it acts on.
class TELMURWrapper_ConstraintInstance : public TELMURWrapper_GDEInstance {
    TELMUR_DECLARE_RUNTIME_CLASS(TELMURWrapper_ConstraintInstance);

public:
    // A new wrapper, or null when allocation fails.
    static TELMURWrapper_ConstraintInstance* create(telmur60::ConstraintInstance& element,
                                                    telmur_api::Result* result);
    // True for ConstraintInstance elements.
    static bool fitsMe(const telmur_api::Object& object);

    // Deletes the driver data and the target references.
    ~TELMURWrapper_ConstraintInstance() override;

    telmur60::ConstraintInstance& getTELMURConstraintInstance();
    const telmur60::ConstraintInstance& getTELMURConstraintInstance() const;

    // The driver data, or null when the instance has none.
    const TELMURWrapper_DriverData* getDriverData() const noexcept { return m_driverData; }
    // The target references, in the SDK's order.
    const ACL_PointerVector<TELMURWrapper_ConstraintTargetRef>& getTargetRefs() const noexcept {
        return m_targetRefs;
    }
    // The one driver component of that type, or null when there is no driver data, none or
    // more than one.
    const TELMURWrapper_DriverComponent*
    getUniqueDriverComponent(TELMURWrapper_DriverComponent::DriverType type) const noexcept;

    // "ConstraintInstance".
    const ACL_String& getObjectTypeName() const override;
    // As a usage, then "DriverData" when there is one and "ConstraintTargetRefs" keyed by
    // identifier when there is one.
    void writeToJson(JsonObj& obj) const override;

protected:
    TELMURWrapper_ConstraintInstance(telmur60::ConstraintInstance& element,
                                     telmur_api::Result* result);

private:
    TELMURWrapper_DriverData* m_driverData;                            // owned, null when none
    ACL_PointerVector<TELMURWrapper_ConstraintTargetRef> m_targetRefs; // owned
};

// What a constraint instance acts on: a design-element reference with a target attribute
// owner (a marker, usually).
class TELMURWrapper_ConstraintTargetRef : public TELMURWrapper_GDEReference {
    TELMUR_DECLARE_RUNTIME_CLASS(TELMURWrapper_ConstraintTargetRef);

public:
    // A new wrapper, or null when allocation fails.
    static TELMURWrapper_ConstraintTargetRef* create(telmur60::ConstraintTargetRef& element,
                                                     telmur_api::Result* result);
    // True for ConstraintTargetRef elements.
    static bool fitsMe(const telmur_api::Object& object);

    ~TELMURWrapper_ConstraintTargetRef() override;

    telmur60::ConstraintTargetRef& getTELMURConstraintTargetRef();
    const telmur60::ConstraintTargetRef& getTELMURConstraintTargetRef() const;

    // The target reference.
    const CrossReference<TELMURWrapper_AttribOwner>& getTargetRef() const noexcept {
        return m_target;
    }
    // The target, or null when it is absent or still unresolved.
    TELMURWrapper_AttribOwner* getResolvedTarget() const noexcept { return m_target.target(); }

    // Tries the target if it is unresolved.
    void resolveTargetRef(telmur_api::Result* result);
    // Tries the target, the occurrence and the path references; true when none of them is
    // unresolved.
    bool resolveReferences_internal(telmur_api::Result* result) override;

    // "ConstraintTargetRef".
    const ACL_String& getObjectTypeName() const override;
    // As a design-element reference, then "TargetRef" unless the target is absent.
    void writeToJson(JsonObj& obj) const override;

protected:
    TELMURWrapper_ConstraintTargetRef(telmur60::ConstraintTargetRef& element,
                                      telmur_api::Result* result);

private:
    CrossReference<TELMURWrapper_AttribOwner> m_target;
};
