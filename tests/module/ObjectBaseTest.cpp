// TELMUR_ObjectBase: "ClassType" and the JSON operations, written into the
// host's JSON model and read back.
#include "TestClasses.h"

#include <Halvoran/HostAPI.h>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// Writes every kind of member through the protected JSON operations.
class TestWriter : public TELMUR_ObjectBase {
    // Pairs with TELMUR_DEFINE_RUNTIME_CLASS, which stands between the two unnamed namespace
    // blocks.
    TELMUR_DECLARE_RUNTIME_CLASS(TestWriter);

public:
    const ACL_String& getObjectTypeName() const override { return m_typeName; }
    void writeToJson(JsonObj& obj) const override {
        // The base call comes first so that "ClassType" is the first member; the expected text
        // depends on that order.
        TELMUR_ObjectBase::writeToJson(obj);
        writeIntegerToJson(obj, ACL_String("Count"), -3);
        writeRealToJson(obj, ACL_String("Ratio"), 0.25);
        writeStringToJson(obj, ACL_String("Name"), ACL_String("W\xC3\xA9"));
        // The pointer leads to the array already placed in obj, so what is appended through it
        // appears under "List". The array forms of the writers take no member name.
        JsonArray* list = writeEmptyArrayToJson(obj, ACL_String("List"));
        writeRealToJson(*list, 1.5);
        writeStringToJson(*list, ACL_String("x"));
        writeEmptyArrayToJson(*list);
        writeObjectToJson(*list, m_child);
        writeEmptyObjectToJson(obj, ACL_String("Empty"));
        writeObjectToJson(obj, ACL_String("Child"), m_child);
    }

private:
    TestCircle m_child;
    // getObjectTypeName answers a reference, so the text has to live as long as the object.
    ACL_String m_typeName{"Writer"};
};

} // namespace

TELMUR_DEFINE_RUNTIME_CLASS(TestWriter, TELMUR_ObjectBase);

namespace {

// The JSON text re-serialised in compact form, members in the order read.
std::string canonical(const std::string& text) {
    rapidjson::Document doc;
    doc.Parse(text.c_str());
    EXPECT_FALSE(doc.HasParseError()) << text;
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    doc.Accept(writer);
    return buffer.GetString();
}

std::string written(const TELMUR_ObjectBase& object) {
    Halvoran::JsonDocument doc;
    object.writeToJson(doc.root());
    return canonical(doc.toString(false));
}

TEST(ObjectBase, TheHostAPIIsTheCoreLibrarysObject) {
    ASSERT_NE(TELMUR_hostAPI(), nullptr);
    EXPECT_EQ(TELMUR_hostAPI(), getQuendarAPI());
}

TEST(ObjectBase, WritesClassTypeOfTheDynamicClass) {
    const TestCircle circle;
    EXPECT_EQ(written(circle), canonical(R"({"ClassType":"Circle"})"));
    const TestSquare square;
    // Written through a base reference, so the name has to come from the virtual getObjectTypeName
    // and not from the static type.
    const TELMUR_ObjectBase& asBase = square;
    EXPECT_EQ(written(asBase), canonical(R"({"ClassType":"Square"})"));
}

TEST(ObjectBase, EachOperationAddsOneMemberInOrder) {
    const TestWriter writer;
    EXPECT_EQ(written(writer), canonical(R"({
        "ClassType": "Writer",
        "Count": -3,
        "Ratio": 0.25,
        "Name": "W\u00e9",
        "List": [1.5, "x", [], {"ClassType": "Circle"}],
        "Empty": {},
        "Child": {"ClassType": "Circle"}
    })"));
}

TEST(ObjectBase, IsAbstractAndRegistered) {
    static_assert(std::is_abstract_v<TELMUR_ObjectBase>);
    const TestWriter writer;
    EXPECT_TRUE(writer.isKindOf("TELMUR_ObjectBase"));
    EXPECT_STREQ(TELMUR_ObjectBase::Class()->className, "TELMUR_ObjectBase");
    // The size is that of the abstract class itself, not of a class derived from it.
    EXPECT_EQ(TELMUR_ObjectBase::Class()->objectSize, sizeof(TELMUR_ObjectBase));
}

} // namespace
