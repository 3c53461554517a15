// The loader's view of the host: the nine JSON operations of the API object,
// fed with the library's reference-counted strings.
#include <Halvoran/HostAPI.h>
#include <telmur/Module.h>

#include <gtest/gtest.h>

namespace {

TEST(HostAPI, JsonOperationsCopyTheirTexts) {
    HostAPI& host = *getQuendarAPI();
    Halvoran::JsonDocument doc;
    const std::int64_t start = BaseDLL::testing::liveBlocks();
    {
        ACL_String key("Name");
        ACL_String value("Arm");
        host.writeString(doc.root(), key, value);
        JsonObj* obj = host.addObject(doc.root(), ACL_String("Obj"));
        host.writeInteger(*obj, ACL_String("I"), -42);
        host.writeReal(*obj, key, 0.5);
        JsonArray* list = host.addArray(*obj, ACL_String("A"));
        host.writeReal(*list, 1.5);
        host.writeString(*list, ACL_String()); // the null string is written as ""
        host.writeString(*host.addObject(*list), ACL_String(), ACL_String("v"));
        host.writeString(*host.addArray(*list), value);
    }
    // Every string is released; the document holds copies of its own.
    EXPECT_EQ(BaseDLL::testing::liveBlocks(), start);
    EXPECT_EQ(doc.toString(false),
              R"({"Name":"Arm","Obj":{"I":-42,"Name":0.5,"A":[1.5,"",{"":"v"},["Arm"]]}})");
}

TEST(HostAPI, ADocumentOverItsLimitAnswersNull) {
    HostAPI& host = *getQuendarAPI();
    Halvoran::JsonDocument doc;
    doc.setLimit(15);
    JsonObj* obj = host.addObject(doc.root(), ACL_String("Obj")); // {"Obj":{}}: 10 bytes
    ASSERT_NE(obj, nullptr);
    EXPECT_EQ(host.addArray(*obj, ACL_String("A")), nullptr); // {"Obj":{"A":[]}}: 16
    EXPECT_TRUE(doc.overLimit());
    EXPECT_EQ(host.addObject(*obj, ACL_String()), nullptr);
    host.writeInteger(*obj, ACL_String("I"), 1);
    EXPECT_EQ(doc.toString(false), "");
}

} // namespace
