// The factories of the root and identified wrappers: the most specific wrapper class for an SDK
// object of any class, and plain wrappers for objects outside the wrapper tree.
#include "Fixture.h"
#include "support/AllocatorBalance.h"

#include <Halvoran/BaseDLL.h>
#include <telmur/Wrappers.h>

#include <memory>
#include <string>

namespace {

using telmur_test::document;
using telmur_test::jsonText;
using telmur_test::LoadedData;

// One identified element of every branch of the factories, reached by id through a view's
// required-instance list (which names any identified element).
const char* const kElements = R"(
<IdObject id="plain"/>
<DocumentHeader id="header"/>
<Transform id="transform" type="translate">1 2 3</Transform>
<DescriptionObject id="description"/>
<ViewControl id="view-control"/>
<Attribute id="attribute"/>
<UserData id="user-data"><UserValue title="t" value="v"/></UserData>
<LocatorRef id="locator"/>
<Marker id="marker"/>
<JointLimits id="limits"/>
<Managed id="managed"/>
<Mechanism id="mechanism"/>
<ConstraintInstance id="constraint-instance"/>
<MechanismOccurrence id="mechanism-occurrence">
  <ApplicationRef application="A" label="x"/>
</MechanismOccurrence>
<StructureRevisionView id="index" instanceRefs="#plain #header #transform #description
  #view-control #attribute #user-data #locator #marker #limits #managed #mechanism
  #constraint-instance #mechanism-occurrence"/>)";

// Describes one row of the factory check. Rows are matched to elements by position, not by id: row
// i is compared with what entry i of the index view's instanceRefs resolves to.
struct FactoryCase {
    // Used only to label failure messages, so a wrong id here would not make a check fail.
    const char* id;
    const char* className; // the wrapper class of TELMURWrapper_Object::create
    const char* typeName;  // its "ClassType"
};

// The order must follow the instanceRefs list in kElements. A new element needs an entry at the
// same position in both, for example "user-data" is entry 6 in each. Inserting one earlier also
// shifts the fixed indices 6 and 13 used in ObjectsWithoutIdentity.
const FactoryCase kCases[] = {
    {"plain", "TELMURWrapper_IdObject", "IdObject"},
    {"header", "TELMURWrapper_DocumentHeader", "DocumentHeader"},
    {"transform", "TELMURWrapper_Transform", "Transform"},
    {"description", "TELMURWrapper_DescriptionObject", "DescriptionObject"},
    // The description-object factory has no branch for view controls.
    {"view-control", "TELMURWrapper_DescriptionObject", "DescriptionObject"},
    {"attribute", "TELMURWrapper_Attribute", "Attribute"},
    {"user-data", "TELMURWrapper_UserData", "UserData"},
    {"locator", "TELMURWrapper_LocatorRef", "LocatorRef"},
    {"marker", "TELMURWrapper_Marker", "Marker"},
    {"limits", "TELMURWrapper_JointLimits", "JointLimits"},
    {"managed", "TELMURWrapper_Managed", "Managed"},
    {"mechanism", "TELMURWrapper_Mechanism", "Mechanism"},
    {"constraint-instance", "TELMURWrapper_ConstraintInstance", "ConstraintInstance"},
    {"mechanism-occurrence", "TELMURWrapper_MechanismOccurrence", "MechanismOccurrence"},
};

using FactoryTest = model_test::ModelTest;

// Walks the table and wraps each element twice, once through each factory, so that class choice
// and registration are checked on the same element. Both wrappers are deleted within the
// iteration, because the fixture's TearDown expects an empty identity map.
TEST_F(FactoryTest, ObjectCreateDescendsToTheMostSpecificClass) {
    LoadedData fixture(document(kElements));
    const auto owners = fixture.attribOwners();
    // The cast relies on the view being the last element in kElements; anything added after it
    // would make back() a different element.
    auto& index = static_cast<telmur60::StructureRevisionView&>(*owners.back());
    // Stops the test before the loop if list and table differ in length, since the loop indexes
    // both with the same i.
    ASSERT_EQ(index.NumberOfInstanceRefs(), int(std::size(kCases)));

    for (int i = 0; i < int(std::size(kCases)); ++i) {
        const FactoryCase& c = kCases[i];
        telmur60::IdObject* element = index.ResolveInstanceRef(i, nullptr);
        ASSERT_NE(element, nullptr) << c.id;
        telmur_api::Result result;
        TELMURWrapper_Object* wrapper = TELMURWrapper_Object::create(*element, &result);
        ASSERT_NE(wrapper, nullptr) << c.id;
        EXPECT_STREQ(wrapper->getClassName(), c.className) << c.id;
        EXPECT_EQ(wrapper->getObjectTypeName(), ACL_String(c.typeName)) << c.id;
        EXPECT_TRUE(wrapper->isKindOf(TELMURWrapper_IdObject::Class())) << c.id;
        // The wrapper refers to the SDK element itself, not to a copy of it.
        EXPECT_EQ(&wrapper->getTELMURObject(), element) << c.id;
        // The identified factory gives the same class, and both wrappers are registered: the
        // first one made is what lookups find.
        TELMURWrapper_IdObject* second = TELMURWrapper_IdObject::create(*element, &result);
        ASSERT_NE(second, nullptr) << c.id;
        EXPECT_STREQ(second->getClassName(), c.className) << c.id;
        EXPECT_EQ(TELMURWrapper_IdObject::lookupTELMURIdObject(element), wrapper) << c.id;
        // The older wrapper has to go first: its removal uncovers the second one, which the next
        // lookup must then return. Deleting them the other way round would leave that hand-over
        // untested.
        delete wrapper;
        EXPECT_EQ(TELMURWrapper_IdObject::lookupTELMURIdObject(element), second) << c.id;
        delete second;
        // Both create calls share this result, so one check covers the two factories.
        EXPECT_EQ(result.NumberOfErrors(), 0) << c.id;
    }
}

TEST_F(FactoryTest, ObjectsWithoutIdentity) {
    // The fixture is built before the local variable named document, which hides the helper
    // function of that name for the rest of the test. Being declared first, it is also destroyed
    // last, after the wrappers of its elements.
    LoadedData fixture(document(kElements));
    // The document element belongs to no wrapper class: a plain wrapper, only "ClassType".
    std::unique_ptr<TELMURWrapper_Object> document(
        TELMURWrapper_Object::create(fixture.sdkDocument(), nullptr));
    ASSERT_NE(document, nullptr);
    EXPECT_STREQ(document->getClassName(), "TELMURWrapper_Object");
    EXPECT_EQ(jsonText(*document), R"({"ClassType":"Object"})");
    // Checked while the plain wrapper is still alive, so zero means it was never entered in the
    // map, not that it was removed.
    EXPECT_EQ(TELMURWrapper_IdObject::registeredCount(), 0u);

    // Application references and user values are wrapped by value classes, never registered.
    const auto owners = fixture.attribOwners();
    auto& index = static_cast<telmur60::StructureRevisionView&>(*owners.back());
    telmur_api::Array<telmur60::ApplicationRef*> refs;
    // Entry 13 is "mechanism-occurrence", the one element in kElements with an ApplicationRef
    // child.
    static_cast<telmur60::DescriptionObject*>(index.ResolveInstanceRef(13, nullptr))
        ->GetApplicationRefs(refs);
    ASSERT_EQ(refs.Size(), 1);
    std::unique_ptr<TELMURWrapper_Object> ref(TELMURWrapper_Object::create(*refs[0], nullptr));
    EXPECT_STREQ(ref->getClassName(), "TELMURWrapper_ApplicationRef");
    EXPECT_EQ(jsonText(*ref), R"({"ClassType":"ApplicationRef","Application":"A","Label":"x"})");

    telmur_api::Array<telmur60::UserValue*> values;
    // Entry 6 is "user-data", which holds the single UserValue with title "t".
    static_cast<telmur60::UserData*>(index.ResolveInstanceRef(6, nullptr))->GetUserValues(values);
    ASSERT_EQ(values.Size(), 1);
    std::unique_ptr<TELMURWrapper_Object> value(TELMURWrapper_Object::create(*values[0], nullptr));
    EXPECT_STREQ(value->getClassName(), "TELMURWrapper_UserValue");
    // The wrappers of the reference and the value are both still held here, as is the document's.
    EXPECT_EQ(TELMURWrapper_IdObject::registeredCount(), 0u);
}

// Tries both factories with an allocation refused. Each injection sits in its own block, so the
// index view is fetched outside it.
TEST_F(FactoryTest, AllocationFailureGivesNull) {
    LoadedData fixture(document(kElements));
    {
        telmur_test::FailingAllocations failing(1);
        EXPECT_EQ(TELMURWrapper_Object::create(fixture.sdkDocument(), nullptr), nullptr);
        // Confirms that the null came with exactly one refused allocation, not from some other
        // cause.
        EXPECT_EQ(failing.fired(), 1);
    }
    const auto owners = fixture.attribOwners();
    auto& index = static_cast<telmur60::StructureRevisionView&>(*owners.back());
    {
        telmur_test::FailingAllocations failing(1);
        // Entry 0 is the plain IdObject, here passed to the identified factory directly instead of
        // through the root one.
        EXPECT_EQ(TELMURWrapper_IdObject::create(*index.ResolveInstanceRef(0, nullptr), nullptr),
                  nullptr);
        EXPECT_EQ(failing.fired(), 1);
    }
}

} // namespace
