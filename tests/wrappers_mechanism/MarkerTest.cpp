// Markers: their kinds, their transforms, their JSON and their place in the identity map.
#include "support/Loaded.h"

#include <Halvoran/BaseDLL.h>

using telmur_test::canonical;
using telmur_test::document;
using telmur_test::errorsOf;
using telmur_test::jsonText;
using telmur_test::LoadedData;

namespace {

// The fixture's markers and expected[] run in parallel, so a marker added to one needs its kind at
// the same position in the other. The first marker has no type and the last spells referenceFrame
// with a capital R. Both give Unset, so the match is case-sensitive and an unknown word still
// yields a marker.
TEST(MarkerTest, KindsMapToTheirNumbers) {
    const LoadedData loaded(document(R"(
        <Marker id="none"/>
        <Marker id="ref" type="referenceFrame"/>
        <Marker id="tool" type="toolFrame"/>
        <Marker id="loc" type="locator"/>
        <Marker id="tcp" type="toolCentrePointFrame"/>
        <Marker id="base" type="baseFrame"/>
        <Marker id="odd" type="ReferenceFrame"/>)"));
    const TELMURWrapper_Marker::MarkerType expected[] = {TELMURWrapper_Marker::Unset,
                                                         TELMURWrapper_Marker::ReferenceFrame,
                                                         TELMURWrapper_Marker::ToolFrame,
                                                         TELMURWrapper_Marker::Locator,
                                                         TELMURWrapper_Marker::ToolCentrePointFrame,
                                                         TELMURWrapper_Marker::BaseFrame,
                                                         TELMURWrapper_Marker::Unset};
    const std::vector<telmur60::AttribOwner*> owners = loaded.attribOwners();
    // Stops the test before expected[i] could be read past its end.
    ASSERT_EQ(owners.size(), std::size(expected));
    for (std::size_t i = 0; i < owners.size(); ++i) {
        std::unique_ptr<TELMURWrapper_Marker> marker(
            TELMURWrapper_Marker::create(static_cast<telmur60::Marker&>(*owners[i]), nullptr));
        SCOPED_TRACE(marker->getID().c_str());
        EXPECT_EQ(marker->getType(), expected[i]);
        // The whole text is compared, so this also shows that a marker without name, attributes or
        // transform writes no keys for them. The id is absent too: it becomes the key when an
        // owner lists its markers.
        EXPECT_EQ(jsonText(*marker), canonical(R"({"ClassType":"Marker","MarkerType":)" +
                                               std::to_string(int(expected[i])) + "}"));
    }
    // The loop takes the JSON number from the enum itself and would follow a renumbering. This
    // literal pins one value that readers of the JSON depend on.
    EXPECT_EQ(TELMURWrapper_Marker::Locator, 3);
}

// canonical() keeps the written key order, so comparing text also checks that order. The second
// row's rotation is the identity matrix: it is reduced to TransformType 0 and loses its value, but
// the nested Transform object stays. A marker without a Transform element, as in the third row,
// has no such key at all.
TEST(MarkerTest, JsonNestsTheTransformAfterTheAttributeOwnerKeys) {
    struct Row {
        const char* xml;
        const char* json;
    };
    const Row rows[] = {
        {R"(<Marker id="m" name="Tip" type="toolCentrePointFrame">
              <Attribute id="a" name="colour"/>
              <Transform id="t" type="translate">0.5 0 -2</Transform>
            </Marker>)",
         R"({"ClassType":"Marker","Name":"Tip","Attributes":{"a":{"ClassType":"Attribute",)"
         R"("Name":"colour"}},"MarkerType":4,"Transform":{"ClassType":"Transform",)"
         R"("TransformType":3,"Transform":[0.5,0.0,-2.0]}})"},
        {R"(<Marker id="m" type="locator"><Transform type="rotate">1 0 0 0 1 0 0 0 1</Transform></Marker>)",
         R"({"ClassType":"Marker","MarkerType":3,"Transform":{"ClassType":"Transform",)"
         R"("TransformType":0}})"},
        {R"(<Marker id="m" type="baseFrame"/>)", R"({"ClassType":"Marker","MarkerType":5})"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.xml);
        // Declared before the wrapper so that it is destroyed after it: the wrapper refers to an
        // element that this object owns.
        const LoadedData loaded(row.xml);
        std::unique_ptr<TELMURWrapper_Marker> marker(
            TELMURWrapper_Marker::create(loaded.root<telmur60::Marker>(), nullptr));
        EXPECT_EQ(jsonText(*marker), canonical(row.json));
    }
}

// The marker passes its own result on to the transform it makes. Two values are too few for a
// translation, yet the transform is still created, as an identity, and the marker keeps it. A
// caller learns of the bad input from the result, not from a null transform.
TEST(MarkerTest, TransformProblemsGoIntoTheMarkersResult) {
    const LoadedData loaded(
        R"(<Marker id="m"><Transform id="t" type="translate">1 2</Transform></Marker>)");
    telmur_api::Result result;
    std::unique_ptr<TELMURWrapper_Marker> marker(
        TELMURWrapper_Marker::create(loaded.root<telmur60::Marker>(), &result));
    ASSERT_NE(marker->getTransform(), nullptr);
    EXPECT_EQ(marker->getTransform()->getType(), TELMURWrapper_Transform::Identity);
    EXPECT_EQ(errorsOf(result),
              std::vector<std::string>{"19: A translation must consist of three values."});
}

TEST(MarkerTest, WithoutTransformHasNone) {
    const LoadedData loaded(R"(<Marker id="m" type="locator"/>)");
    std::unique_ptr<TELMURWrapper_Marker> marker(
        TELMURWrapper_Marker::create(loaded.root<telmur60::Marker>(), nullptr));
    EXPECT_EQ(marker->getTransform(), nullptr);
}

TEST(MarkerTest, MarkerAndTransformLeaveTheIdentityMapTogether) {
    const LoadedData loaded(
        R"(<Marker id="m"><Transform id="t" type="scale">3</Transform></Marker>)");
    auto& element = loaded.root<telmur60::Marker>();
    telmur60::Transform* transformElement = element.GetTransform();
    // The baseline is taken once the file is loaded and the elements are fetched, so the
    // difference at the end counts just what the wrappers allocate.
    const std::int64_t before = BaseDLL::testing::liveBlocks();

    TELMURWrapper_Marker* marker = TELMURWrapper_Marker::create(element, nullptr);
    EXPECT_EQ(TELMURWrapper_IdObject::lookupTELMURIdObject(&element), marker);
    EXPECT_EQ(TELMURWrapper_IdObject::lookupTELMURIdObject(transformElement),
              marker->getTransform());
    EXPECT_EQ(marker->getTransform()->getUniformScalingAbs(), 3.0);
    // A plain delete instead of a unique_ptr, because the checks below must run after the marker
    // is gone. The elements still belong to the loaded data, so their addresses remain valid keys
    // for the lookups.
    delete marker;

    EXPECT_EQ(TELMURWrapper_IdObject::lookupTELMURIdObject(&element), nullptr);
    EXPECT_EQ(TELMURWrapper_IdObject::lookupTELMURIdObject(transformElement), nullptr);
    EXPECT_EQ(BaseDLL::testing::liveBlocks(), before);
}

// Both elements are attribute owners, so sharing that base is not enough to fit.
TEST(MarkerTest, FitsMarkersOnly) {
    const LoadedData loaded(document(R"(<Marker id="m"/><MechanismOccurrence id="o"/>)"));
    const std::vector<telmur60::AttribOwner*> owners = loaded.attribOwners();
    EXPECT_TRUE(TELMURWrapper_Marker::fitsMe(*owners[0]));
    EXPECT_FALSE(TELMURWrapper_Marker::fitsMe(*owners[1]));
}

} // namespace
