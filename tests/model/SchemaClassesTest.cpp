// The factories and run-time records against the schema's description of the classes
// (tests/support/SchemaClasses.h): one element of every identified SDK class, each made into
// the wrapper the descent through the classes' create tests gives, and every wrapper class's
// record naming the class and its base.
#include "Fixture.h"

#include "support/SchemaClasses.h"

#include <memory>
#include <string>

namespace {

using telmur_test::document;
using telmur_test::LoadedData;

using SchemaClassesTest = model_test::ModelTest;

TEST_F(SchemaClassesTest, EveryIdentifiedElementBecomesTheWrapperTheSchemaGives) {
    // One element of each class, reached by id through a view's required instances.
    std::string elements, refs;
    for (std::size_t i = 0; i < std::size(telmur_test::kCreatedWrappers); ++i) {
        const std::string id = "e" + std::to_string(i);
        elements +=
            "<" + std::string(telmur_test::kCreatedWrappers[i].element) + " id=\"" + id + "\"/>\n";
        refs += " #" + id;
    }
    LoadedData fixture(
        document(elements + "<StructureRevisionView id=\"index\" instanceRefs=\"" + refs + "\"/>"));
    const auto owners = fixture.attribOwners();
    auto& index = static_cast<telmur60::StructureRevisionView&>(*owners.back());
    ASSERT_EQ(index.NumberOfInstanceRefs(), int(std::size(telmur_test::kCreatedWrappers)));
    for (int i = 0; i < index.NumberOfInstanceRefs(); ++i) {
        const telmur_test::CreatedWrapper& c = telmur_test::kCreatedWrappers[i];
        telmur60::IdObject* element = index.ResolveInstanceRef(i, nullptr);
        ASSERT_NE(element, nullptr) << c.element;
        std::unique_ptr<TELMURWrapper_Object> wrapper(
            TELMURWrapper_Object::create(*element, nullptr));
        ASSERT_NE(wrapper, nullptr) << c.element;
        EXPECT_STREQ(wrapper->getClassName(), c.wrapper) << c.element;
        EXPECT_EQ(wrapper->getObjectTypeName(), ACL_String(c.typeName)) << c.element;
    }
}

TEST(SchemaClasses, EveryRecordNamesItsClassAndItsBase) {
    for (const telmur_test::WrapperRecord& c : telmur_test::kWrapperRecords) {
        const HCLRuntimeClass* record = c.record();
        ASSERT_NE(record, nullptr) << c.name;
        EXPECT_STREQ(record->className, c.name);
        ASSERT_NE(record->baseClass, nullptr) << c.name;
        EXPECT_STREQ(record->baseClass->className, c.base) << c.name;
    }
}

} // namespace
