// Run-time classes: type tests, token mappings, class ids and registration
// order, access levels, and instances in the host allocator.
#include "TestClasses.h"

#include <telmur/TELMUR.h>
#include <telmur/mechanism/Component.h>
#include <telmur/mechanism/Definition.h>
#include <telmur/mechanism/Link.h>
#include <telmur/mechanism/Root.h>

#include <Halvoran/BaseDLL.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Access levels of the run-time class members.
template <class T>
concept PublicRecord = requires {
    T::myHCLRuntimeClass;
};
// Access is checked as part of the constraint, so a protected member makes the concept false
// instead of stopping the build. A member that does not exist gives false as well, so a renamed
// member would leave the negative assertions below true without testing anything.
template <class T>
concept PublicId = requires {
    T::uniqueClassId;
};
template <class T>
concept PublicUniqueMapping = requires {
    T::UniqueTokenMapping(0);
};
template <class T>
concept PublicLocalMapping = requires {
    T::LocalTokenMapping(0);
};
template <class T>
concept PublicRegistration = requires {
    T::MCI_dummy;
};

// The record, the id and both token mappings stay hidden from outside code; the tests below reach
// the mappings and the id through TELMUR_RuntimeClassAccess.
static_assert(!PublicRecord<TestCircle> && !PublicId<TestCircle> &&
              !PublicUniqueMapping<TestCircle> && !PublicLocalMapping<TestCircle>);
// Registration is the one member expected to be public, and this positive check also shows that
// the concept can be true.
static_assert(PublicRegistration<TestCircle> && PublicRegistration<TELMUR_ObjectBase>);
// TELMUR_Base has no public registration member, which agrees with the order test below, where its
// record must not appear among the registered ones.
static_assert(!PublicRegistration<TELMUR_Base> && !PublicId<TELMUR_Base>);

// The record is protected: visible to derived classes.
struct RecordProbe : TestCircle {
    // Being built is part of the test: this line would not compile if the record were private. The
    // address is compared with Class() in RecordsDescribeTheirClasses.
    static const HCLRuntimeClass* record() { return &myHCLRuntimeClass; }
};

class RuntimeClassTest : public ::testing::Test {
protected:
    // The tests' own classes register after the loader attached; code them.
    static void SetUpTestSuite() { MetaClassInitializer::init(); }

    // A fresh set for each test, whose addresses the case tables use. circle and square both fall
    // under TestShape but not under each other, ring takes its record from TestCircle, and plain
    // lies outside TELMUR_ObjectBase.
    TestCircle circle;
    TestSquare square;
    TestRing ring;
    TestPlain plain;
};

TEST_F(RuntimeClassTest, KindAndMemberByName) {
    // kindOf accepts the object's class and its ancestors, memberOf only the class itself. For
    // circle, "TestShape" therefore gives true and false.
    struct Case {
        // Held as a base pointer, so the answers have to come from the dynamic class.
        const TELMUR_Base* object;
        const char* name;
        bool kindOf;
        bool memberOf;
    };
    // Names are matched exactly, including case. An unknown, empty or null name answers false to
    // both questions and is not an error.
    const Case cases[] = {
        {&circle, "TestCircle", true, true},
        {&circle, "TestShape", true, false},
        {&circle, "TELMUR_ObjectBase", true, false},
        {&circle, "TELMUR_Base", true, false},
        {&circle, "TestSquare", false, false},
        {&circle, "testcircle", false, false},
        {&circle, "NoSuchClass", false, false},
        {&circle, "", false, false},
        {&circle, nullptr, false, false},
        {&square, "TestShape", true, false},
        {&square, "TestCircle", false, false},
        // A class without a record of its own reports its base's record.
        {&ring, "TestCircle", true, true},
        {&ring, "TestRing", false, false},
        {&plain, "TestPlain", true, true},
        {&plain, "TELMUR_Base", true, false},
        {&plain, "TELMUR_ObjectBase", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.object->getClassName()) + " / " + (c.name ? c.name : "null"));
        EXPECT_EQ(c.object->isKindOf(c.name), c.kindOf);
        EXPECT_EQ(c.object->isMemberOf(c.name), c.memberOf);
    }
    // The other side of the two ring rows: without a record of its own the class cannot be told
    // from TestCircle by name.
    EXPECT_STREQ(ring.getClassName(), "TestCircle");
}

TEST_F(RuntimeClassTest, KindAndMemberByRecord) {
    // The same questions as in the name table, asked with a record's address. Null gets here
    // through a typed field; a bare nullptr in the call would fit the name form just as well.
    struct Case {
        const TELMUR_Base* object;
        const HCLRuntimeClass* record;
        bool kindOf;
        bool memberOf;
    };
    // Sibling classes must answer false in both directions, as circle against TestSquare and
    // square against TestCircle do. The last two rows do the same for plain and the
    // TELMUR_ObjectBase branch.
    const Case cases[] = {
        {&circle, TestCircle::Class(), true, true},
        {&circle, TestShape::Class(), true, false},
        {&circle, TELMUR_ObjectBase::Class(), true, false},
        {&circle, TELMUR_Base::Class(), true, false},
        {&circle, TestSquare::Class(), false, false},
        {&circle, TestPlain::Class(), false, false},
        {&circle, nullptr, false, false},
        {&square, TestCircle::Class(), false, false},
        {&ring, TestCircle::Class(), true, true},
        {&plain, TELMUR_Base::Class(), true, false},
        {&plain, TELMUR_ObjectBase::Class(), false, false},
        {&plain, TestShape::Class(), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.object->getClassName()) + " / " +
                     (c.record ? c.record->className : "null"));
        EXPECT_EQ(c.object->isKindOf(c.record), c.kindOf);
        EXPECT_EQ(c.object->isMemberOf(c.record), c.memberOf);
    }
}

TEST_F(RuntimeClassTest, RecordsDescribeTheirClasses) {
    // getClass asks the object and Class() asks the type. Both have to give the address of one
    // record, because the checks here compare addresses and not contents.
    const HCLRuntimeClass* record = circle.getClass();
    EXPECT_EQ(record, TestCircle::Class());
    EXPECT_EQ(record, RecordProbe::record());
    EXPECT_EQ(record->baseClass, TestShape::Class());
    EXPECT_STREQ(record->className, "TestCircle");
    EXPECT_EQ(record->objectSize, sizeof(TestCircle));
    EXPECT_EQ(TELMUR_ObjectBase::Class()->baseClass, TELMUR_Base::Class());
    // The null base ends the chain, so a walk up the base classes stops after TELMUR_Base.
    EXPECT_EQ(TELMUR_Base::Class()->baseClass, nullptr);
    EXPECT_STREQ(TELMUR_Base::Class()->className, "TELMUR_Base");
    // A pointer to a base reports the dynamic class.
    const TELMUR_Base& asBase = square;
    EXPECT_STREQ(asBase.getClassName(), "TestSquare");
}

TEST(RuntimeClassTokens, LocalTokensRoundTripThroughTheirOwnClassOnly) {
    using Access = TELMUR_RuntimeClassAccess;
    // The values run from the lowest to the highest that fit in 16 bits, the room between two
    // neighbouring class ids.
    for (int local : {0, 1, 0x1234, 0xFFFF}) {
        SCOPED_TRACE(local);
        const int token = Access::uniqueToken<TestCircle>(local);
        // A unique token is the class id plus the local token. With a class id of 0x50000, the
        // local token 0x1234 would give 0x51234, and taking the id off again gives 0x1234.
        EXPECT_EQ(token, Access::classId<TestCircle>() + local);
        EXPECT_EQ(Access::localToken<TestCircle>(token), local);
        // A token of another class answers 0. Since local token 0 of the right class answers 0
        // too, the result alone does not tell the two cases apart.
        EXPECT_EQ(Access::localToken<TestSquare>(token), 0);
        EXPECT_EQ(Access::localToken<TELMUR_ObjectBase>(token), 0);
    }
    // Inheritance does not help either: a token of TELMUR_Base means nothing to TestCircle, though
    // it is an ancestor.
    EXPECT_EQ(Access::localToken<TestCircle>(Access::uniqueToken<TELMUR_Base>(7)), 0);
    EXPECT_EQ(Access::uniqueToken<TELMUR_Base>(7), Access::classId<TELMUR_Base>() + 7);
    // No range check: a local token above 16 bits runs into the next class id.
    EXPECT_EQ(Access::uniqueToken<TestCircle>(0x10000), Access::classId<TestSquare>());
}

// The loader's run-time classes in the order of the class table: each takes
// the next class id and registers in that order (TELMUR_Base takes the first
// id and is never registered).
TEST(RuntimeClassOrder, LibraryClassesTakeConsecutiveIdsAndRegisterInTableOrder) {
    using Access = TELMUR_RuntimeClassAccess;
    // This list starts with TELMUR_Base, which the list of records below leaves out, so entry i
    // here belongs to record i - 1 there. A class added to the loader has to go into both lists at
    // its place in the table; otherwise the comparisons from that point on fail.
    const std::vector<std::int32_t> ids = {
        Access::classId<TELMUR_Base>(),
        Access::classId<TELMUR_Document>(),
        Access::classId<TELMUR_ObjectBase>(),
        Access::classId<TELMUR_MechanismDefinition>(),
        Access::classId<TELMUR_MechanismPartDefinitionElement>(),
        Access::classId<TELMUR_MechanismComponent>(),
        Access::classId<TELMUR_MechanismConstraint>(),
        Access::classId<TELMUR_MechanismLink>(),
        Access::classId<TELMUR_MechanismRoot>(),
        Access::classId<TELMURWrapper_Object>(),
        Access::classId<TELMURWrapper_ApplicationRef>(),
        Access::classId<TELMURWrapper_IdObject>(),
        Access::classId<TELMURWrapper_DescriptionObject>(),
        Access::classId<TELMURWrapper_AttribOwner>(),
        Access::classId<TELMURWrapper_DriverComponent>(),
        Access::classId<TELMURWrapper_DriverData>(),
        Access::classId<TELMURWrapper_Entity3D>(),
        Access::classId<TELMURWrapper_Managed>(),
        Access::classId<TELMURWrapper_GDE>(),
        Access::classId<TELMURWrapper_Constraint>(),
        Access::classId<TELMURWrapper_Structure>(),
        Access::classId<TELMURWrapper_Mechanism>(),
        Access::classId<TELMURWrapper_StructureRevision>(),
        Access::classId<TELMURWrapper_MechanismRevision>(),
        Access::classId<TELMURWrapper_StructureRevisionView>(),
        Access::classId<TELMURWrapper_MechanismRevisionView>(),
        Access::classId<TELMURWrapper_StructureUsage>(),
        Access::classId<TELMURWrapper_Instance>(),
        Access::classId<TELMURWrapper_GDEInstance>(),
        Access::classId<TELMURWrapper_ConstraintInstance>(),
        Access::classId<TELMURWrapper_MechanismInstance>(),
        Access::classId<TELMURWrapper_Occurrence>(),
        Access::classId<TELMURWrapper_MechanismOccurrence>(),
        Access::classId<TELMURWrapper_ExternalReference>(),
        Access::classId<TELMURWrapper_GDEReference>(),
        Access::classId<TELMURWrapper_ConstraintTargetRef>(),
        Access::classId<TELMURWrapper_JointData>(),
        Access::classId<TELMURWrapper_Marker>(),
        Access::classId<TELMURWrapper_Property>(),
        Access::classId<TELMURWrapper_JointLimits>(),
        Access::classId<TELMURWrapper_PropertyGroup>(),
        Access::classId<TELMURWrapper_RangeWithUnit>(),
        Access::classId<TELMURWrapper_Attribute>(),
        Access::classId<TELMURWrapper_UserData>(),
        Access::classId<TELMURWrapper_EntityRef>(),
        Access::classId<TELMURWrapper_LocatorRef>(),
        Access::classId<TELMURWrapper_ViewControl>(),
        Access::classId<TELMURWrapper_DocumentHeader>(),
        Access::classId<TELMURWrapper_Transform>(),
        Access::classId<TELMURWrapper_UserValue>(),
    };
    // These are the records' addresses, compared by identity with what MetaClassInitializer kept.
    const std::vector<const HCLRuntimeClass*> registered = {
        TELMUR_Document::Class(),
        TELMUR_ObjectBase::Class(),
        TELMUR_MechanismDefinition::Class(),
        TELMUR_MechanismPartDefinitionElement::Class(),
        TELMUR_MechanismComponent::Class(),
        TELMUR_MechanismConstraint::Class(),
        TELMUR_MechanismLink::Class(),
        TELMUR_MechanismRoot::Class(),
        TELMURWrapper_Object::Class(),
        TELMURWrapper_ApplicationRef::Class(),
        TELMURWrapper_IdObject::Class(),
        TELMURWrapper_DescriptionObject::Class(),
        TELMURWrapper_AttribOwner::Class(),
        TELMURWrapper_DriverComponent::Class(),
        TELMURWrapper_DriverData::Class(),
        TELMURWrapper_Entity3D::Class(),
        TELMURWrapper_Managed::Class(),
        TELMURWrapper_GDE::Class(),
        TELMURWrapper_Constraint::Class(),
        TELMURWrapper_Structure::Class(),
        TELMURWrapper_Mechanism::Class(),
        TELMURWrapper_StructureRevision::Class(),
        TELMURWrapper_MechanismRevision::Class(),
        TELMURWrapper_StructureRevisionView::Class(),
        TELMURWrapper_MechanismRevisionView::Class(),
        TELMURWrapper_StructureUsage::Class(),
        TELMURWrapper_Instance::Class(),
        TELMURWrapper_GDEInstance::Class(),
        TELMURWrapper_ConstraintInstance::Class(),
        TELMURWrapper_MechanismInstance::Class(),
        TELMURWrapper_Occurrence::Class(),
        TELMURWrapper_MechanismOccurrence::Class(),
        TELMURWrapper_ExternalReference::Class(),
        TELMURWrapper_GDEReference::Class(),
        TELMURWrapper_ConstraintTargetRef::Class(),
        TELMURWrapper_JointData::Class(),
        TELMURWrapper_Marker::Class(),
        TELMURWrapper_Property::Class(),
        TELMURWrapper_JointLimits::Class(),
        TELMURWrapper_PropertyGroup::Class(),
        TELMURWrapper_RangeWithUnit::Class(),
        TELMURWrapper_Attribute::Class(),
        TELMURWrapper_UserData::Class(),
        TELMURWrapper_EntityRef::Class(),
        TELMURWrapper_LocatorRef::Class(),
        TELMURWrapper_ViewControl::Class(),
        TELMURWrapper_DocumentHeader::Class(),
        TELMURWrapper_Transform::Class(),
        TELMURWrapper_UserValue::Class(),
    };

    EXPECT_GT(ids.front(), 0);
    // A first id that is a multiple of 65536, together with the fixed step below, leaves the low
    // 16 bits of each id in the list zero, free for local tokens.
    EXPECT_EQ(ids.front() % 65536, 0);
    // Starts at 1 because each id is compared with the one before it. If the first id were 65536,
    // the fourth would have to be 262144.
    for (std::size_t i = 1; i < ids.size(); ++i)
        EXPECT_EQ(ids[i], ids[i - 1] + 65536) << "class #" << i;

    // The loader registers before any of the tests' own classes, in order,
    // and never registers TELMUR_Base.
    ASSERT_GE(MetaClassInitializer::registeredCount(), registered.size());
    // The size check above is an ASSERT because this loop reads that many records. It asks for at
    // least that number, since the tests' own classes add theirs after the loader's.
    for (std::size_t i = 0; i < registered.size(); ++i)
        EXPECT_EQ(MetaClassInitializer::registered(i), registered[i]) << "record #" << i;
    // Runs over the whole registry, including the tests' own records, and not just the part
    // compared above.
    for (std::size_t i = 0; i < MetaClassInitializer::registeredCount(); ++i)
        EXPECT_NE(MetaClassInitializer::registered(i), TELMUR_Base::Class());

    // The tests' classes come after, in the order of their definitions.
    EXPECT_GT(Access::classId<TestShape>(), ids.back());
    // Only neighbours are held to an exact step. TestShape merely has to lie above the loader's
    // last id, so other classes may take ids in between.
    EXPECT_EQ(Access::classId<TestCircle>(), Access::classId<TestShape>() + 65536);
    EXPECT_EQ(Access::classId<TestSquare>(), Access::classId<TestCircle>() + 65536);
}

// The checks use copies of the records and not the live ones, because RuntimeClassTest calls
// MetaClassInitializer::init for its suite and so codes the tests' records as well. The result
// then does not depend on which suite runs first.
TEST(RuntimeClassAttach, ProcessAttachCodedTheRecordsRegisteredBeforeIt) {
    // At start-up the loader's records were coded (by the attach), the tests'
    // own records, registered after it, not yet.
    EXPECT_NE(s_objectBaseRecordAtStart.classMask, 0u);
    // Masking must leave the code unchanged, which means the code has no bit outside its mask.
    // With mask 0xF0, code 0x30 passes, while 0x31 would become 0x30 and fail.
    EXPECT_EQ(s_objectBaseRecordAtStart.classCode & s_objectBaseRecordAtStart.classMask,
              s_objectBaseRecordAtStart.classCode);
    // A zero mask is the sign of a record that has not been coded yet.
    EXPECT_EQ(s_testPlainRecordAtStart.classMask, 0u);
}

TEST(RuntimeClassMemory, InstancesLiveInTheHostAllocator) {
    // Only the difference counts, because other objects may already hold blocks from the host
    // allocator.
    const std::int64_t before = BaseDLL::testing::liveBlocks();
    TELMUR_Base* circle = new TestCircle;
    TELMUR_Base* plain = new TestPlain;
    // Exactly two more: each object takes one block, and building it leaves no further host block
    // behind.
    EXPECT_EQ(BaseDLL::testing::liveBlocks(), before + 2);
    delete circle; // through the virtual destructor
    delete plain;
    // Back at the starting count, so both deletes went to the allocator the blocks came from. A
    // delete served by another heap would leave the count too high.
    EXPECT_EQ(BaseDLL::testing::liveBlocks(), before);
}

} // namespace
