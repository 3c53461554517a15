// Descriptive wrappers: names, application references, attributes, user data, their JSON and
// the factory entries of description objects and attribute owners.
#include "support/AllocatorBalance.h"
#include "support/Loaded.h"

#include <Halvoran/BaseDLL.h>

#include <gtest/gtest.h>

#include <string>

using telmur_test::canonical;
using telmur_test::jsonText;
using telmur_test::OwnedWrapper;
using telmur_test::WrappedDocument;

namespace {

TEST(DescriptiveJson, WritesNamesApplicationRefsAttributesAndUserData) {
    WrappedDocument loaded(R"(
        <AttribOwner id="a" name="Arm">
          <ApplicationRef application="JT_property" label="parts/arm.jt"/>
          <ApplicationRef label="only-label"/>
          <Attribute id="at1" name="plain"/>
          <UserData id="ud1">
            <UserValue title="mass" value="2 kg"/>
            <UserValue/>
          </UserData>
          <UserData id="ud2"/>
        </AttribOwner>
        <AttribOwner id="bare"/>)");
    loaded.wrapAll(nullptr);

    // Absent parts leave no key: the second application reference has no Application, and the
    // second user value has neither title nor value. User data is different, since "ud2" writes an
    // empty Values array. Attributes are keyed by id, while application references, which have
    // none here, form an array.
    EXPECT_EQ(jsonText(*loaded.find<TELMURWrapper_AttribOwner>("a")), canonical(R"({
        "ClassType": "AttribOwner",
        "Name": "Arm",
        "ApplicationRefs": [
          {"ClassType": "ApplicationRef", "Application": "JT_property", "Label": "parts/arm.jt"},
          {"ClassType": "ApplicationRef", "Label": "only-label"}],
        "Attributes": {
          "at1": {"ClassType": "Attribute", "Name": "plain"},
          "ud1": {"ClassType": "UserData", "Values": [
            {"ClassType": "UserValue", "Title": "mass", "Value": "2 kg"},
            {"ClassType": "UserValue"}]},
          "ud2": {"ClassType": "UserData", "Values": []}}})"));
    // Neither name nor application references nor attributes: only the class.
    EXPECT_EQ(jsonText(*loaded.find<TELMURWrapper_AttribOwner>("bare")),
              canonical(R"({"ClassType": "AttribOwner"})"));
}

// Presence is decided by the attribute and not by the length of its text: name="" counts as a name
// and is written as "", whereas a missing name leaves no key.
TEST(DescriptiveJson, EmptyTextIsWrittenAndDistinctFromAbsence) {
    WrappedDocument loaded(R"(
        <AttribOwner id="a" name="">
          <ApplicationRef application="" label=""/>
        </AttribOwner>)");
    loaded.wrapAll(nullptr);
    const auto* owner = loaded.find<TELMURWrapper_AttribOwner>("a");
    ASSERT_NE(owner, nullptr);
    EXPECT_TRUE(owner->hasName());
    EXPECT_EQ(jsonText(*owner), canonical(R"({"ClassType": "AttribOwner", "Name": "",
        "ApplicationRefs": [{"ClassType": "ApplicationRef", "Application": "", "Label": ""}]})"));
}

TEST(ApplicationRefs, LookupTakesTheFirstPresentEqualApplication) {
    // The order matters. Index 0 has no application, indexes 1 and 2 share "A" with different
    // labels, and index 3 has an empty application, so the label of a match reveals which entry
    // was taken.
    WrappedDocument loaded(R"(
        <AttribOwner id="a">
          <ApplicationRef label="no-application"/>
          <ApplicationRef application="A" label="x"/>
          <ApplicationRef application="A" label="y"/>
          <ApplicationRef application="" label="empty"/>
        </AttribOwner>)");
    loaded.wrapAll(nullptr);
    const auto* owner = loaded.find<TELMURWrapper_AttribOwner>("a");
    ASSERT_NE(owner, nullptr);
    ASSERT_EQ(owner->getApplicationRefs().size(), 4);

    const TELMURWrapper_ApplicationRef* a = owner->getApplicationRef(ACL_String("A"));
    ASSERT_NE(a, nullptr);
    // The address must be that of entry 1: the lookup returns a pointer into the owner's own list
    // and not a copy. Entry 2 matches "A" as well, but comes later.
    EXPECT_EQ(a, &owner->getApplicationRefs()[1]);
    EXPECT_STREQ(a->getLabel().c_str(), "x");
    // The reference without application is never returned, not even for the null string.
    EXPECT_EQ(owner->getApplicationRef(ACL_String()), nullptr);
    // An empty string is a real value and matches application="" at index 3. The null string above
    // means absence and matches nothing, so the two must not be treated alike.
    const TELMURWrapper_ApplicationRef* empty = owner->getApplicationRef(ACL_String(""));
    ASSERT_NE(empty, nullptr);
    EXPECT_STREQ(empty->getLabel().c_str(), "empty");
    EXPECT_EQ(owner->getApplicationRef(ACL_String("B")), nullptr);
}

TEST(ApplicationRefs, EqualityComparesPresenceAndTextNotElements) {
    WrappedDocument loaded(R"(
        <AttribOwner id="p"><ApplicationRef application="A" label="x"/></AttribOwner>
        <AttribOwner id="q"><ApplicationRef application="A" label="x"/></AttribOwner>
        <AttribOwner id="r"><ApplicationRef application="A"/></AttribOwner>
        <AttribOwner id="s"><ApplicationRef application="A" label="y"/></AttribOwner>
        <AttribOwner id="t"><ApplicationRef label="x"/></AttribOwner>
        <AttribOwner id="u"><ApplicationRef application="" label="x"/></AttribOwner>)");
    loaded.wrapAll(nullptr);
    // The return type is spelled out because a plain auto result would copy the reference object.
    // With it, the pair "p" and "p" really compares one object with itself. The id must belong to
    // an owner with at least one application reference.
    auto ref = [&](const char* id) -> const TELMURWrapper_ApplicationRef& {
        return loaded.find<TELMURWrapper_AttribOwner>(id)->getApplicationRefs()[0];
    };
    struct Case {
        const char* left;
        const char* right;
        bool equal;
    };
    // Absence is a value of its own in the comparison: a missing label differs from "x", and a
    // missing application differs from an empty one. Two missing labels are equal, as the last row
    // shows.
    const Case cases[] = {
        {"p", "q", true},  // equal strings, different elements
        {"p", "p", true},  // itself
        {"p", "r", false}, // label "x" against no label
        {"p", "s", false}, // different labels
        {"t", "u", false}, // no application against the empty application
        {"r", "r", true},
    };
    for (const Case& c : cases) {
        // Both operators are checked on each pair, so they cannot drift apart: exactly one of them
        // must hold.
        EXPECT_EQ(ref(c.left) == ref(c.right), c.equal) << c.left << " == " << c.right;
        EXPECT_EQ(ref(c.left) != ref(c.right), !c.equal) << c.left << " != " << c.right;
    }
}

TEST(ApplicationRefs, CopiesOwnTheirStrings) {
    WrappedDocument loaded(R"(
        <AttribOwner id="a"><ApplicationRef application="A" label="x"/></AttribOwner>
        <AttribOwner id="b"><UserData id="ud"><UserValue title="t" value="v"/></UserData>
        </AttribOwner>)");
    const std::int64_t before = BaseDLL::testing::liveBlocks();
    loaded.wrapAll(nullptr);
    // The copies are made with new so that they can outlive the wrappers and still be deleted
    // before the final count. As local objects they would still hold their strings when the blocks
    // are compared.
    auto* copy = new TELMURWrapper_ApplicationRef(
        loaded.find<TELMURWrapper_AttribOwner>("a")->getApplicationRefs()[0]);
    // The cast is unchecked and relies on the fixture, where the first attribute of "b" is a
    // UserData element.
    const auto* userData = static_cast<const TELMURWrapper_UserData*>(
        loaded.find<TELMURWrapper_AttribOwner>("b")->getAttributes()[0]);
    auto* value = new TELMURWrapper_UserValue(userData->getUserValues()[0]);
    // The sources die first; the copies keep their text.
    loaded.deleteWrappers();
    EXPECT_STREQ(copy->getApplication().c_str(), "A");
    EXPECT_STREQ(copy->getLabel().c_str(), "x");
    EXPECT_STREQ(value->getTitle().c_str(), "t");
    EXPECT_STREQ(value->getValue().c_str(), "v");
    EXPECT_EQ(jsonText(*value),
              canonical(R"({"ClassType": "UserValue", "Title": "t", "Value": "v"})"));
    // Both copies must be gone before the count is compared, or their own blocks would show up as
    // a difference.
    delete copy;
    delete value;
    EXPECT_EQ(BaseDLL::testing::liveBlocks(), before);
}

TEST(Attributes, KeepOrderAndClassAndEnterTheIdentityMap) {
    WrappedDocument loaded(R"(
        <AttribOwner id="a">
          <Attribute id="first"/>
          <UserData id="second"/>
          <Attribute id="third"/>
        </AttribOwner>)");
    const std::int64_t before = BaseDLL::testing::liveBlocks();
    // The owner is created directly instead of through wrapAll, so the test holds it alone and can
    // choose the moment of its deletion.
    TELMURWrapper_AttribOwner* owner =
        TELMURWrapper_AttribOwner::create(loaded.element<telmur60::AttribOwner>("a"), nullptr);
    ASSERT_NE(owner, nullptr);
    telmur_api::Array<telmur60::Attribute*> sdk;
    // The SDK list and the wrapper list run in the same order, so index i means the same attribute
    // in both. The SDK pointers also remain usable as keys once the wrappers are gone.
    owner->getTELMURAttribOwner().GetAttributes(sdk);
    const auto& attributes = owner->getAttributes();
    ASSERT_EQ(attributes.size(), 3);
    const char* classes[] = {"TELMURWrapper_Attribute", "TELMURWrapper_UserData",
                             "TELMURWrapper_Attribute"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_STREQ(attributes[i]->getClassName(), classes[i]);
        EXPECT_EQ(TELMURWrapper_IdObject::lookupTELMURIdObject(sdk[i]), attributes[i]);
    }
    // The inherited writer still names the attribute's own class.
    EXPECT_EQ(jsonText(*attributes[0]), canonical(R"({"ClassType": "Attribute"})"));

    // Deleting the owner releases its attributes too, which leaves the attributes reference above
    // dangling. From here on only the SDK pointers may be used.
    delete owner;
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(TELMURWrapper_IdObject::lookupTELMURIdObject(sdk[i]), nullptr);
    EXPECT_EQ(BaseDLL::testing::liveBlocks(), before);
}

TEST(Attributes, AHundredThousandOnOneElement) {
    std::string body = "<AttribOwner id=\"big\">";
    constexpr int kCount = 100000;
    // The ids run from a0 to a99999, so the last wrapper must carry "a99999". This checks that the
    // order holds over the whole list, not just its length.
    for (int i = 0; i < kCount; ++i)
        body += "<Attribute id=\"a" + std::to_string(i) + "\"/>";
    body += "</AttribOwner>";
    WrappedDocument loaded(body);
    const std::int64_t before = BaseDLL::testing::liveBlocks();
    TELMURWrapper_AttribOwner* owner =
        TELMURWrapper_AttribOwner::create(loaded.element<telmur60::AttribOwner>("big"), nullptr);
    ASSERT_NE(owner, nullptr);
    ASSERT_EQ(owner->getAttributes().size(), kCount);
    EXPECT_STREQ(owner->getAttributes()[kCount - 1]->getID().c_str(), "a99999");
    delete owner;
    EXPECT_EQ(BaseDLL::testing::liveBlocks(), before);
}

TEST(DescriptiveFactory, DescriptionObjectAndAttributeCreatePickTheMostSpecificClass) {
    WrappedDocument loaded(R"(
        <AttribOwner id="owner">
          <Attribute id="attribute"/>
          <UserData id="userdata"/>
        </AttribOwner>
        <ViewControl id="view"/>)");
    auto& owner = loaded.element<telmur60::AttribOwner>("owner");
    telmur_api::Array<telmur60::Attribute*> attributes;
    owner.GetAttributes(attributes);
    ASSERT_EQ(attributes.NumberOfElements(), 2);
    auto& view = loaded.element<telmur60::ViewControl>("view");

    struct Case {
        // The row stores the base class, so the static type says nothing about the element. The
        // factory has to pick the wrapper class from the object itself.
        telmur60::DescriptionObject* element;
        const char* className;
        const char* typeName;
    };
    const Case cases[] = {
        {&owner, "TELMURWrapper_AttribOwner", "AttribOwner"},
        {attributes[0], "TELMURWrapper_Attribute", "Attribute"},
        {attributes[1], "TELMURWrapper_UserData", "UserData"},
        // DescriptionObject::create does not test for view controls.
        {&view, "TELMURWrapper_DescriptionObject", "DescriptionObject"},
    };
    for (const Case& c : cases) {
        OwnedWrapper wrapper(TELMURWrapper_DescriptionObject::create(*c.element, nullptr));
        ASSERT_NE(wrapper, nullptr);
        EXPECT_STREQ(wrapper->getClassName(), c.className);
        EXPECT_STREQ(wrapper->getObjectTypeName().c_str(), c.typeName);
    }
    // The attribute factory makes the same choice when it is called directly: handed a UserData
    // element, it builds the UserData wrapper.
    OwnedWrapper userData(TELMURWrapper_Attribute::create(*attributes[1], nullptr));
    EXPECT_STREQ(userData->getClassName(), "TELMURWrapper_UserData");
    // The same element gave a plain DescriptionObject wrapper in the loop above. The specific
    // class is obtained only by calling the view control's own factory.
    OwnedWrapper viewControl(TELMURWrapper_ViewControl::create(view, nullptr));
    EXPECT_STREQ(viewControl->getClassName(), "TELMURWrapper_ViewControl");
    EXPECT_EQ(jsonText(*viewControl), canonical(R"({"ClassType": "ViewControl"})"));

    EXPECT_TRUE(TELMURWrapper_Attribute::fitsMe(*attributes[1]));
    EXPECT_FALSE(TELMURWrapper_UserData::fitsMe(*attributes[0]));
    // A view control fits the base class but is not an attribute owner, and a plain attribute is
    // not user data.
    EXPECT_TRUE(TELMURWrapper_DescriptionObject::fitsMe(view));
    EXPECT_FALSE(TELMURWrapper_AttribOwner::fitsMe(view));
}

TEST(DescriptiveFactory, AllocationFailureGivesNull) {
    WrappedDocument loaded(R"(<AttribOwner id="a" name="n"/>)");
    auto& element = loaded.element<telmur60::AttribOwner>("a");
    const std::int64_t before = BaseDLL::testing::liveBlocks();
    {
        // The block limits the induced failure to this one create call. The injection has ended by
        // the time the balance and the map are checked below.
        telmur_test::FailingAllocations failing(1);
        EXPECT_EQ(TELMURWrapper_AttribOwner::create(element, nullptr), nullptr);
        // The count shows that the induced failure really happened, so the null result cannot have
        // come from some other cause.
        EXPECT_EQ(failing.fired(), 1);
    }
    EXPECT_EQ(BaseDLL::testing::liveBlocks(), before);
    // A failed create must leave no trace: no block stays allocated, and the element has no entry
    // in the map that would point to a wrapper that was never completed.
    EXPECT_EQ(TELMURWrapper_IdObject::lookupTELMURIdObject(&element), nullptr);
}

} // namespace
