// TELMUR_Core, TELMUR_Result and TELMUR_Data: the SDK's lifetime, the JT
// adapter filter, the printed and JSON forms of results, and loaded data.
#include <telmur/SDK.h>

#include "sdk/AdapterFilter.h"
#include "support/Fixtures.h"

#include <gtest/gtest.h>

#include <string>

using telmur_test::TempFile;

namespace {

// Two external references to JT parts, one with an explicit format and one known by its
// capitalised extension alone. The tests that need a document which loads without errors share it.
const char* const kDocument = R"(<?xml version="1.0"?>
<Document xmlns="urn:telmur:schema:6.0">
  <ExternalReference id="e1" location="parts/a.jt" format="JT"/>
  <ExternalReference id="e2" location="parts/b.JT"/>
</Document>
)";

// One error put to the filter, and whether it should vanish. The rows start from a message that is
// dropped and then alter the severity, the adapter, the case of the letters or the code, to show
// that each of these counts.
struct FilterCase {
    int code;
    telmur_api::ErrorSeverity severity;
    const char* message;
    bool dropped;
};

TEST(AdapterFilter, DropsOnlyHarmlessJtAdapterWarnings) {
    const FilterCase cases[] = {
        {517, telmur_api::eWarning, "Missing Adapter (JT): no reader for 'a.jt'", true},
        {517, telmur_api::eInformation, "Missing Adapter (JT)", true},
        {517, telmur_api::eError, "Missing Adapter (JT): no reader for 'a.jt'", false},
        {517, telmur_api::eWarning, "Missing Adapter (STEP)", false},
        {517, telmur_api::eWarning, "missing adapter (JT)", false},
        {516, telmur_api::eWarning, "Missing Adapter (JT): no reader", false},
    };
    for (const FilterCase& c : cases) {
        telmur_api::Result result;
        // Errors 7 and 8 surround the one under test, so the checks also show that the filter
        // leaves its neighbours in place and in order.
        result.AddError(telmur_api::Error(7, telmur_api::eWarning, "before"));
        result.AddError(telmur_api::Error(c.code, c.severity, c.message));
        result.AddError(telmur_api::Error(8, telmur_api::eWarning, "after"));
        const telmur_api::Result kept = TELMUR_SDKDetail::withoutMissingJtAdapter(result);
        // Two errors remain when the middle one is dropped, three when it is kept. It must hold
        // before the first and last entries are read.
        ASSERT_EQ(kept.NumberOfErrors(), c.dropped ? 2 : 3) << c.message;
        EXPECT_EQ(kept.GetError(0)->GetCode(), 7);
        EXPECT_EQ(kept.GetError(kept.NumberOfErrors() - 1)->GetCode(), 8);
    }
}

TEST(LoadFile, JtReferencesLeaveNoErrors) {
    TempFile file(kDocument);
    telmur_api::Array<telmur_api::Handle> roots;
    // The file names two JT parts, yet the result must hold no errors at all, not merely be Ok,
    // which warnings would also allow.
    const telmur_api::Result result = TELMUR_Core::loadFile(file.path().c_str(), roots);
    EXPECT_EQ(result.NumberOfErrors(), 0);
    EXPECT_TRUE(result.Ok());
    ASSERT_EQ(roots.Size(), 1);
    // Root handles belong to the caller of loadFile and are destroyed by hand here.
    roots[0].Destroy();
}

TEST(LoadFile, InitialisationFailureIsPrintedReportedAndRetried) {
    // An earlier test may have left the SDK initialised; loadFile would then have no reason to
    // initialise it, and the failure requested below would not be met.
    TELMUR_Core::finalize();
    ASSERT_FALSE(TELMUR_Core::isInitialized());
    TempFile file(kDocument);
    telmur_api::testing::failNextInitialise(42);
    telmur_api::Array<telmur_api::Handle> roots;
    testing::internal::CaptureStdout();
    const telmur_api::Result failed = TELMUR_Core::loadFile(file.path().c_str(), roots);
    const std::string printed = testing::internal::GetCapturedStdout();
    // The printed text carries the SDK's own code, 42, with an empty message.
    EXPECT_EQ(printed, "Initialization errors:\n"
                       "Error Code: 42\n"
                       "Error Message: \n"
                       "Number of errors: 1\n"
                       "Error 0 has code 42 and severity 3\n"
                       "Message: \n");
    ASSERT_EQ(failed.NumberOfErrors(), 1);
    // The caller gets a different result from the printed one: code 2, fatal, with a fixed
    // message. The 42 appears in the output alone.
    EXPECT_EQ(failed.GetCode(), 2);
    EXPECT_EQ(failed.GetError(0)->GetSeverity(), telmur_api::eFatal);
    EXPECT_STREQ(failed.GetMessage(), "SDK initialization failed!");
    EXPECT_EQ(roots.Size(), 0);
    EXPECT_FALSE(TELMUR_Core::isInitialized());

    // The requested failure applied to one attempt, and the SDK was left uninitialised, so the
    // same call now initialises it and loads the file.
    const telmur_api::Result retried = TELMUR_Core::loadFile(file.path().c_str(), roots);
    EXPECT_TRUE(retried.Ok());
    EXPECT_TRUE(TELMUR_Core::isInitialized());
    ASSERT_EQ(roots.Size(), 1);
    roots[0].Destroy();
}

TEST(Finalize, FailureKeepsTheSdkInitialised) {
    TempFile file(kDocument);
    // Loading is what initialises the SDK here; the null pointer means that no result is wanted.
    TELMUR_Data data(file.path().c_str(), nullptr);
    ASSERT_TRUE(TELMUR_Core::isInitialized());
    telmur_api::testing::failNextTerminate(9);
    testing::internal::CaptureStdout();
    TELMUR_Core::finalize();
    const std::string printed = testing::internal::GetCapturedStdout();
    // Checks the beginning only, up to the code that was asked for.
    EXPECT_EQ(printed.rfind("Finalization errors:\nError Code: 9\n", 0), 0u) << printed;
    // Staying initialised after a failed termination is what lets the next finalize try again.
    EXPECT_TRUE(TELMUR_Core::isInitialized());

    testing::internal::CaptureStdout();
    TELMUR_Core::finalize();
    // A finalize that succeeds prints nothing.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_FALSE(TELMUR_Core::isInitialized());
    // Counting calls shows what the state alone cannot: a further finalize would leave the SDK
    // uninitialised whether or not it called terminate.
    const int terminations = telmur_api::testing::terminateCalls();
    TELMUR_Core::finalize(); // not initialised: the SDK is not touched
    EXPECT_EQ(telmur_api::testing::terminateCalls(), terminations);
}

TEST(DumpResult, PrintsTheFixedFormat) {
    telmur_api::Result result;
    result.AddError(telmur_api::Error(4, telmur_api::eWarning, "Element <Foo> at line 3 ignored"));
    result.AddError(telmur_api::Error(10, telmur_api::eError, "URI '#x' names no element"));
    testing::internal::CaptureStdout();
    TELMUR_Core::dumpResult("Title:", result);
    // The heading shows code 10 although the warning with code 4 was added first: the result takes
    // its code and message from the more severe entry, while the list below keeps the order of
    // adding. Warnings print as severity 2 and errors as 3.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Title:\n"
                                                      "Error Code: 10\n"
                                                      "Error Message: URI '#x' names no element\n"
                                                      "Number of errors: 2\n"
                                                      "Error 0 has code 4 and severity 2\n"
                                                      "Message: Element <Foo> at line 3 ignored\n"
                                                      "Error 1 has code 10 and severity 3\n"
                                                      "Message: URI '#x' names no element\n");

    TELMUR_Result empty;
    testing::internal::CaptureStdout();
    empty.dump();
    // Without a title or errors, the three heading lines remain.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Error Code: 0\nError Message: \nNumber of errors: 0\n");
}

TEST(ResultJson, WritesTheErrorObjectOnlyWhenNotOk) {
    {
        TELMUR_Result ok;
        // A warning leaves the result Ok, so the object stays empty and the warning does not reach
        // the JSON.
        ok.asSDKResult().AddError(telmur_api::Error(6, telmur_api::eWarning, "Duplicate id"));
        Halvoran::JsonDocument json;
        ok.writeToJson(json.root());
        EXPECT_EQ(json.toString(false), "{}");
    }
    {
        TELMUR_Result failed;
        // asSDKResult() gives a reference, so the assignment changes the wrapper's own result.
        failed.asSDKResult() = telmur_api::Result(3, telmur_api::eSevere, "XML error at line 2");
        Halvoran::JsonDocument json;
        failed.writeToJson(json.root());
        EXPECT_EQ(json.toString(false),
                  R"({"Error":{"ErrorCode":3,"Message":"XML error at line 2"}})");
    }
}

// A file's text with the number of roots it should give and whether it counts as a document. That
// takes exactly one root, and of the Document class: the second row fails on the class, the third
// on the number.
struct DataCase {
    const char* name;
    const char* text;
    int roots;
    bool isDocument;
};

TEST(Data, TellsWhetherItHoldsOneDocument) {
    const DataCase cases[] = {
        {"document", "<Document/>", 1, true},
        {"other root", "<Mechanism id='m'/>", 1, false},
        {"fragment", "<Document/><Document/>", 2, false},
    };
    for (const DataCase& c : cases) {
        TempFile file(c.text);
        telmur_api::Result result;
        TELMUR_Data data(file.path().c_str(), &result);
        // All three texts load without error; not being a document is no failure.
        EXPECT_TRUE(result.Ok()) << c.name;
        EXPECT_EQ(data.getRoots().Size(), c.roots) << c.name;
        EXPECT_EQ(data.isDocument(), c.isDocument) << c.name;
        if (c.isDocument) {
            // Asked for only when isDocument() holds. Comparing addresses shows that the reference
            // is to the loaded root itself, not to a copy.
            EXPECT_EQ(&data.getDocument(), data.getRoots()[0].GetObject());
        }
        EXPECT_STREQ(data.getClassName(), "TELMUR_Base");
    }
}

TEST(Data, LoadResultReplacesTheCallersResult) {
    // Starts with an entry already present. Finding exactly one error with code 1 afterwards shows
    // that loading overwrites the result; appending would give two.
    telmur_api::Result result(99, telmur_api::eWarning, "left over from before");
    TELMUR_Data missing("/nonexistent/file.xml", &result);
    EXPECT_FALSE(missing.isDocument());
    ASSERT_EQ(result.NumberOfErrors(), 1);
    EXPECT_EQ(result.GetCode(), 1);
    EXPECT_NE(std::string(result.GetMessage()).find("/nonexistent/file.xml"), std::string::npos);

    // With no result to fill in, the failed load shows through isDocument() alone.
    TELMUR_Data silent("/nonexistent/file.xml", nullptr);
    EXPECT_FALSE(silent.isDocument());
}

TEST(Data, InitialisationFailureLeavesNoRoots) {
    // The SDK has to be uninitialised for the requested failure to take effect during the
    // constructor.
    TELMUR_Core::finalize();
    TempFile file(kDocument);
    telmur_api::testing::failNextInitialise(5);
    telmur_api::Result result;
    testing::internal::CaptureStdout();
    TELMUR_Data data(file.path().c_str(), &result);
    // Ends the capture and discards the text, whose format is checked by the loadFile test.
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(result.GetCode(), 2);
    EXPECT_STREQ(result.GetMessage(), "SDK initialization failed!");
    EXPECT_EQ(data.getRoots().Size(), 0);
    EXPECT_FALSE(data.isDocument());
}

TEST(Data, GivesBackEveryBlockItTook) {
    TempFile file(kDocument);
    // Compared with the count at the end rather than with zero, as blocks taken earlier may still
    // be live. The inner scope destroys data before the second count; in the same scope its blocks
    // would still be included.
    const auto before = BaseDLL::testing::liveBlocks();
    {
        TELMUR_Data data(file.path().c_str(), nullptr);
        EXPECT_TRUE(data.isDocument());
    }
    EXPECT_EQ(BaseDLL::testing::liveBlocks(), before);
}

} // namespace
