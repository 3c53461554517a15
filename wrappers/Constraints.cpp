// Kinematic constraint wrappers: constraints, joint data, joint limits, ranges, driver data and
// components, constraint instances and their target references.
#include <telmur/wrappers/Constraints.h>

#include <telmur/Wrappers.h>

#include "model/OwnedLists.h"
#include "module/StaticStrings.h"
#include "module/TypeNames.h"
#include "wrappers/Enumerations.h"

using namespace TELMUR_Strings;

using TELMUR_OwnedLists::deleteAll;
using TELMUR_OwnedLists::wrapAll;

// ---------------------------------------------------------------------------------------------
// TELMURWrapper_Constraint
// ---------------------------------------------------------------------------------------------

TELMURWrapper_Constraint::TELMURWrapper_Constraint(telmur60::Constraint& element,
                                                   telmur_api::Result* result)
    : TELMURWrapper_GDE(element, result), m_type(Unset), m_jointData(nullptr) {
    if (telmur60::JointData* jointData = element.GetJointData())
        m_jointData = TELMURWrapper_JointData::create(*jointData, result);
    m_type = TELMUR_Enumerations::toConstraintType(element.GetType());
}

TELMURWrapper_Constraint::~TELMURWrapper_Constraint() {
    delete m_jointData;
}

TELMURWrapper_Constraint* TELMURWrapper_Constraint::create(telmur60::Constraint& element,
                                                           telmur_api::Result* result) {
    return new TELMURWrapper_Constraint(element, result);
}

bool TELMURWrapper_Constraint::fitsMe(const telmur_api::Object& object) {
    return object.IsSubClass(telmur60::telmurClassConstraint);
}

telmur60::Constraint& TELMURWrapper_Constraint::getTELMURConstraint() {
    return static_cast<telmur60::Constraint&>(sdkObject());
}

const telmur60::Constraint& TELMURWrapper_Constraint::getTELMURConstraint() const {
    return static_cast<const telmur60::Constraint&>(sdkObject());
}

const ACL_String& TELMURWrapper_Constraint::getObjectTypeName() const {
    return TELMUR_TypeNames::s_Constraint;
}

void TELMURWrapper_Constraint::writeToJson(JsonObj& obj) const {
    TELMURWrapper_GDE::writeToJson(obj);
    writeIntegerToJson(obj, s_ConstraintType, static_cast<std::int64_t>(m_type));
    if (m_jointData)
        writeObjectToJson(obj, TELMUR_TypeNames::s_JointData, *m_jointData);
}

// ---------------------------------------------------------------------------------------------
// TELMURWrapper_JointData
// ---------------------------------------------------------------------------------------------

TELMURWrapper_JointData::TELMURWrapper_JointData(telmur60::JointData& element,
                                                 telmur_api::Result* result)
    : TELMURWrapper_AttribOwner(element, result), m_type(TELMURTypes::JointType::Unset) {
    m_type = TELMURTypes::toJointType(element.GetType());
}

TELMURWrapper_JointData::~TELMURWrapper_JointData() = default;

TELMURWrapper_JointData* TELMURWrapper_JointData::create(telmur60::JointData& element,
                                                         telmur_api::Result* result) {
    return new TELMURWrapper_JointData(element, result);
}

bool TELMURWrapper_JointData::fitsMe(const telmur_api::Object& object) {
    return object.IsSubClass(telmur60::telmurClassJointData);
}

telmur60::JointData& TELMURWrapper_JointData::getTELMURJointData() {
    return static_cast<telmur60::JointData&>(sdkObject());
}

const telmur60::JointData& TELMURWrapper_JointData::getTELMURJointData() const {
    return static_cast<const telmur60::JointData&>(sdkObject());
}

const ACL_String& TELMURWrapper_JointData::getObjectTypeName() const {
    return TELMUR_TypeNames::s_JointData;
}

void TELMURWrapper_JointData::writeToJson(JsonObj& obj) const {
    TELMURWrapper_AttribOwner::writeToJson(obj);
    writeIntegerToJson(obj, s_JointType, static_cast<std::int64_t>(m_type));
}

// ---------------------------------------------------------------------------------------------
// TELMURWrapper_JointLimits
// ---------------------------------------------------------------------------------------------

TELMURWrapper_JointLimits::TELMURWrapper_JointLimits(telmur60::JointLimits& element,
                                                     telmur_api::Result* result)
    : TELMURWrapper_Property(element, result), m_range(nullptr),
      m_degreeOfFreedom(TELMURTypes::DegreeOfFreedom::Unset) {
    if (telmur60::RangeWithUnit* range = element.GetRangeWithUnit())
        m_range = TELMURWrapper_RangeWithUnit::create(*range, result);
    m_degreeOfFreedom = TELMURTypes::toDegreeOfFreedom(element.GetDegreeOfFreedom());
}

TELMURWrapper_JointLimits::~TELMURWrapper_JointLimits() {
    delete m_range;
}

TELMURWrapper_JointLimits* TELMURWrapper_JointLimits::create(telmur60::JointLimits& element,
                                                             telmur_api::Result* result) {
    return new TELMURWrapper_JointLimits(element, result);
}

bool TELMURWrapper_JointLimits::fitsMe(const telmur_api::Object& object) {
    return object.IsSubClass(telmur60::telmurClassJointLimits);
}

telmur60::JointLimits& TELMURWrapper_JointLimits::getTELMURJointLimits() {
    return static_cast<telmur60::JointLimits&>(sdkObject());
}

const telmur60::JointLimits& TELMURWrapper_JointLimits::getTELMURJointLimits() const {
    return static_cast<const telmur60::JointLimits&>(sdkObject());
}

bool TELMURWrapper_JointLimits::hasLowerLimit() const noexcept {
    return m_range && m_range->hasLowerLimit();
}

bool TELMURWrapper_JointLimits::hasUpperLimit() const noexcept {
    return m_range && m_range->hasUpperLimit();
}

double TELMURWrapper_JointLimits::getLowerLimit() const noexcept {
    return m_range ? m_range->getLowerLimit() : 0.0;
}

double TELMURWrapper_JointLimits::getUpperLimit() const noexcept {
    return m_range ? m_range->getUpperLimit() : 0.0;
}

const ACL_String& TELMURWrapper_JointLimits::getObjectTypeName() const {
    return TELMUR_TypeNames::s_JointLimits;
}

void TELMURWrapper_JointLimits::writeToJson(JsonObj& obj) const {
    TELMURWrapper_Property::writeToJson(obj);
    writeIntegerToJson(obj, s_DegreeOfFreedom, static_cast<std::int64_t>(m_degreeOfFreedom));
    if (m_range)
        writeObjectToJson(obj, TELMUR_TypeNames::s_RangeWithUnit, *m_range);
}

// ---------------------------------------------------------------------------------------------
// TELMURWrapper_RangeWithUnit
// ---------------------------------------------------------------------------------------------

TELMURWrapper_RangeWithUnit::TELMURWrapper_RangeWithUnit(telmur60::RangeWithUnit& element,
                                                         telmur_api::Result* result)
    : TELMURWrapper_AttribOwner(element, result) {
    // Any number is taken, zero included; lower and upper are not compared.
    if (element.HasLowerLimit())
        m_lowerLimit.assign(element.GetLowerLimit());
    if (element.HasUpperLimit())
        m_upperLimit.assign(element.GetUpperLimit());
    if (element.HasUnit())
        m_unit.assign(ACL_String(element.GetUnit().c_str()));
}

TELMURWrapper_RangeWithUnit::~TELMURWrapper_RangeWithUnit() = default;

TELMURWrapper_RangeWithUnit* TELMURWrapper_RangeWithUnit::create(telmur60::RangeWithUnit& element,
                                                                 telmur_api::Result* result) {
    return new TELMURWrapper_RangeWithUnit(element, result);
}

bool TELMURWrapper_RangeWithUnit::fitsMe(const telmur_api::Object& object) {
    return object.IsSubClass(telmur60::telmurClassRangeWithUnit);
}

telmur60::RangeWithUnit& TELMURWrapper_RangeWithUnit::getTELMURRangeWithUnit() {
    return static_cast<telmur60::RangeWithUnit&>(sdkObject());
}

const telmur60::RangeWithUnit& TELMURWrapper_RangeWithUnit::getTELMURRangeWithUnit() const {
    return static_cast<const telmur60::RangeWithUnit&>(sdkObject());
}

const ACL_String& TELMURWrapper_RangeWithUnit::getObjectTypeName() const {
    return TELMUR_TypeNames::s_RangeWithUnit;
}

void TELMURWrapper_RangeWithUnit::writeToJson(JsonObj& obj) const {
    TELMURWrapper_AttribOwner::writeToJson(obj);
    if (m_lowerLimit.has())
        writeRealToJson(obj, s_LowerLimit, m_lowerLimit.get());
    if (m_upperLimit.has())
        writeRealToJson(obj, s_UpperLimit, m_upperLimit.get());
    if (m_unit.has())
        writeStringToJson(obj, s_Unit, m_unit.get());
}

// ---------------------------------------------------------------------------------------------
// TELMURWrapper_DriverComponent
// ---------------------------------------------------------------------------------------------

TELMURWrapper_DriverComponent::TELMURWrapper_DriverComponent(telmur60::DriverComponent& element,
                                                             telmur_api::Result* result)
    : TELMURWrapper_AttribOwner(element, result), m_driverType(Unset),
      m_degreeOfFreedom(TELMURTypes::DegreeOfFreedom::Unset) {
    m_degreeOfFreedom = TELMURTypes::toDegreeOfFreedom(element.GetDegreeOfFreedom());
    // A value of exactly 0.0 counts as none; a NaN is not equal to 0.0 and is kept.
    if (element.HasVelocity() && element.GetVelocity() != 0.0)
        m_velocity.assign(element.GetVelocity());
    if (element.HasAcceleration() && element.GetAcceleration() != 0.0)
        m_acceleration.assign(element.GetAcceleration());
    m_driverType = TELMUR_Enumerations::toDriverType(element.GetType());
}

TELMURWrapper_DriverComponent::~TELMURWrapper_DriverComponent() = default;

TELMURWrapper_DriverComponent*
TELMURWrapper_DriverComponent::create(telmur60::DriverComponent& element,
                                      telmur_api::Result* result) {
    return new TELMURWrapper_DriverComponent(element, result);
}

bool TELMURWrapper_DriverComponent::fitsMe(const telmur_api::Object& object) {
    return object.IsSubClass(telmur60::telmurClassDriverComponent);
}

telmur60::DriverComponent& TELMURWrapper_DriverComponent::getTELMURDriverComponent() {
    return static_cast<telmur60::DriverComponent&>(sdkObject());
}

const telmur60::DriverComponent& TELMURWrapper_DriverComponent::getTELMURDriverComponent() const {
    return static_cast<const telmur60::DriverComponent&>(sdkObject());
}

const ACL_String& TELMURWrapper_DriverComponent::getObjectTypeName() const {
    return TELMUR_TypeNames::s_DriverComponent;
}

void TELMURWrapper_DriverComponent::writeToJson(JsonObj& obj) const {
    TELMURWrapper_AttribOwner::writeToJson(obj);
    writeIntegerToJson(obj, s_DriverType, static_cast<std::int64_t>(m_driverType));
    writeIntegerToJson(obj, s_DegreeOfFreedom, static_cast<std::int64_t>(m_degreeOfFreedom));
    if (m_velocity.has())
        writeRealToJson(obj, s_Velocity, m_velocity.get());
    if (m_acceleration.has())
        writeRealToJson(obj, s_Acceleration, m_acceleration.get());
}

// ---------------------------------------------------------------------------------------------
// TELMURWrapper_DriverData
// ---------------------------------------------------------------------------------------------

TELMURWrapper_DriverData::TELMURWrapper_DriverData(telmur60::DriverData& element,
                                                   telmur_api::Result* result)
    : TELMURWrapper_AttribOwner(element, result), m_components() {
    wrapAll(m_components, element, &telmur60::DriverData::GetDriverComponents, result);
}

TELMURWrapper_DriverData::~TELMURWrapper_DriverData() {
    deleteAll(m_components);
}

TELMURWrapper_DriverData* TELMURWrapper_DriverData::create(telmur60::DriverData& element,
                                                           telmur_api::Result* result) {
    return new TELMURWrapper_DriverData(element, result);
}

bool TELMURWrapper_DriverData::fitsMe(const telmur_api::Object& object) {
    return object.IsSubClass(telmur60::telmurClassDriverData);
}

telmur60::DriverData& TELMURWrapper_DriverData::getTELMURDriverData() {
    return static_cast<telmur60::DriverData&>(sdkObject());
}

const telmur60::DriverData& TELMURWrapper_DriverData::getTELMURDriverData() const {
    return static_cast<const telmur60::DriverData&>(sdkObject());
}

const TELMURWrapper_DriverComponent* TELMURWrapper_DriverData::getUniqueDriverComponent(
    TELMURWrapper_DriverComponent::DriverType type) const noexcept {
    const TELMURWrapper_DriverComponent* found = nullptr;
    for (const TELMURWrapper_DriverComponent* component : m_components) {
        if (!component || component->getDriverType() != type)
            continue;
        if (found)
            return nullptr; // a second one: not unique
        found = component;
    }
    return found;
}

const ACL_String& TELMURWrapper_DriverData::getObjectTypeName() const {
    return TELMUR_TypeNames::s_DriverData;
}

void TELMURWrapper_DriverData::writeToJson(JsonObj& obj) const {
    TELMURWrapper_AttribOwner::writeToJson(obj);
    writeIdObjectsToJson(obj, s_DriverComponents, m_components);
}

// ---------------------------------------------------------------------------------------------
// TELMURWrapper_ConstraintInstance
// ---------------------------------------------------------------------------------------------

TELMURWrapper_ConstraintInstance::TELMURWrapper_ConstraintInstance(
    telmur60::ConstraintInstance& element, telmur_api::Result* result)
    : TELMURWrapper_GDEInstance(element, result), m_driverData(nullptr), m_targetRefs() {
    if (telmur60::DriverData* driverData = element.GetDriverData())
        m_driverData = TELMURWrapper_DriverData::create(*driverData, result);
    wrapAll(m_targetRefs, element, &telmur60::ConstraintInstance::GetConstraintTargetRefs, result);
}

TELMURWrapper_ConstraintInstance::~TELMURWrapper_ConstraintInstance() {
    delete m_driverData;
    deleteAll(m_targetRefs);
}

TELMURWrapper_ConstraintInstance*
TELMURWrapper_ConstraintInstance::create(telmur60::ConstraintInstance& element,
                                         telmur_api::Result* result) {
    return new TELMURWrapper_ConstraintInstance(element, result);
}

bool TELMURWrapper_ConstraintInstance::fitsMe(const telmur_api::Object& object) {
    return object.IsSubClass(telmur60::telmurClassConstraintInstance);
}

telmur60::ConstraintInstance& TELMURWrapper_ConstraintInstance::getTELMURConstraintInstance() {
    return static_cast<telmur60::ConstraintInstance&>(sdkObject());
}

const telmur60::ConstraintInstance&
TELMURWrapper_ConstraintInstance::getTELMURConstraintInstance() const {
    return static_cast<const telmur60::ConstraintInstance&>(sdkObject());
}

const TELMURWrapper_DriverComponent* TELMURWrapper_ConstraintInstance::getUniqueDriverComponent(
    TELMURWrapper_DriverComponent::DriverType type) const noexcept {
    return m_driverData ? m_driverData->getUniqueDriverComponent(type) : nullptr;
}

const ACL_String& TELMURWrapper_ConstraintInstance::getObjectTypeName() const {
    return TELMUR_TypeNames::s_ConstraintInstance;
}

void TELMURWrapper_ConstraintInstance::writeToJson(JsonObj& obj) const {
    TELMURWrapper_GDEInstance::writeToJson(obj);
    if (m_driverData)
        writeObjectToJson(obj, TELMUR_TypeNames::s_DriverData, *m_driverData);
    writeIdObjectsToJson(obj, s_ConstraintTargetRefs, m_targetRefs);
}

// ---------------------------------------------------------------------------------------------
// TELMURWrapper_ConstraintTargetRef
// ---------------------------------------------------------------------------------------------

TELMURWrapper_ConstraintTargetRef::TELMURWrapper_ConstraintTargetRef(
    telmur60::ConstraintTargetRef& element, telmur_api::Result* result)
    : TELMURWrapper_GDEReference(element, result) {
    openReference(m_target, element.HasTargetURI(),
                  &TELMURWrapper_ConstraintTargetRef::resolveTargetRef, result);
}

TELMURWrapper_ConstraintTargetRef::~TELMURWrapper_ConstraintTargetRef() = default;

TELMURWrapper_ConstraintTargetRef*
TELMURWrapper_ConstraintTargetRef::create(telmur60::ConstraintTargetRef& element,
                                          telmur_api::Result* result) {
    return new TELMURWrapper_ConstraintTargetRef(element, result);
}

bool TELMURWrapper_ConstraintTargetRef::fitsMe(const telmur_api::Object& object) {
    return object.IsSubClass(telmur60::telmurClassConstraintTargetRef);
}

telmur60::ConstraintTargetRef& TELMURWrapper_ConstraintTargetRef::getTELMURConstraintTargetRef() {
    return static_cast<telmur60::ConstraintTargetRef&>(sdkObject());
}

const telmur60::ConstraintTargetRef&
TELMURWrapper_ConstraintTargetRef::getTELMURConstraintTargetRef() const {
    return static_cast<const telmur60::ConstraintTargetRef&>(sdkObject());
}

void TELMURWrapper_ConstraintTargetRef::resolveTargetRef(telmur_api::Result* result) {
    const telmur60::ConstraintTargetRef& element = getTELMURConstraintTargetRef();
    resolveReference(m_target, telmur60::telmurClassAttribOwner, result,
                     [&element](telmur_api::Handle& target) {
                         return element.ResolveTargetURI(target, nullptr);
                     });
}

bool TELMURWrapper_ConstraintTargetRef::resolveReferences_internal(telmur_api::Result* result) {
    resolveTargetRef(result);
    resolveOccurrenceRef(result);
    resolvePathRefs(result);
    if (!gdeReferencesResolved())
        return false;
    return !m_target.isUnresolved();
}

const ACL_String& TELMURWrapper_ConstraintTargetRef::getObjectTypeName() const {
    return TELMUR_TypeNames::s_ConstraintTargetRef;
}

void TELMURWrapper_ConstraintTargetRef::writeToJson(JsonObj& obj) const {
    TELMURWrapper_GDEReference::writeToJson(obj);
    writeCrossReferenceToJson(obj, s_TargetRef, m_target);
}
