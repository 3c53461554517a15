// The host's rule for object names and the hook that replaces it in tests.
#include <Halvoran/HostAPI.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace {

TEST(HostAPI, IsOneObjectPerProcess) {
    HostAPI* const first = getQuendarAPI();
    ASSERT_NE(first, nullptr);
    // Another thread, the first to ask or not, is handed the same object.
    HostAPI* fromOtherThread = nullptr;
    std::thread([&fromOtherThread] { fromOtherThread = getQuendarAPI(); }).join();
    EXPECT_EQ(fromOtherThread, first);
}

TEST(CheckName, FollowsTheHostRules) {
    struct Row {
        std::string name;
        int answer;
    };
    // A malformed name gives 1 even when it is also too long, as 1900 letters and '!' show. Length
    // is counted in bytes: a two-byte letter and 1898 more make 1900 and give 8902, though that is
    // only 1899 characters.
    const Row rows[] = {
        {"Arm", 0},
        {"_", 0},
        {"link_2", 0},
        {"\xC3\xA9tage", 0}, // a UTF-8 letter may start a name
        {"\x80", 0},
        {"\xFF\xFE", 0},
        {"Base", 8282},
        {"World", 8282},
        {"Root", 8282},
        {"base", 0}, // reserved words are compared exactly
        {"Root_", 0},
        {"RootX", 0},
        {std::string(1899, 'a'), 0},
        {std::string(1900, 'a'), 8902},
        {"\xC3\xA9" + std::string(1898, 'b'), 8902},
        {"", 1},
        {"1arm", 1},
        {" arm", 1},
        {"arm link", 1},
        {"arm-link", 1},
        {"arm.3", 1},
        {"arm\x7F", 1},
        {"arm\t", 1},
        {"Base ", 1},
        {std::string(1900, 'a') + "!", 1},
        {"9" + std::string(1899, 'a'), 1},
    };
    HostAPI& host = *getQuendarAPI();
    for (const Row& row : rows)
        EXPECT_EQ(host.checkName(row.name.c_str()), row.answer)
            << "'" << row.name.substr(0, 20) << "' (" << row.name.size() << " bytes)";
    EXPECT_EQ(host.checkName(nullptr), 1);
    EXPECT_TRUE(host.isReservedName("World"));
    EXPECT_FALSE(host.isReservedName("world"));
}

TEST(CheckName, TestRuleReplacesTheHostRuleUntilReset) {
    HostAPI& host = *getQuendarAPI();
    const char* seen = nullptr;
    // The lambda keeps a reference to the local seen, so resetNameRule() must run before this test
    // returns.
    Halvoran::testing::setNameRule([&seen](const char* name) {
        seen = name;
        return std::string(name) == "Arm" ? 8902 : 0;
    });
    const char* arm = "Arm";
    EXPECT_EQ(host.checkName(arm), 8902);
    EXPECT_EQ(seen, arm); // the very characters are handed on
    EXPECT_EQ(host.checkName("1 not a name"), 0);
    EXPECT_TRUE(host.isReservedName("Base")); // only checkName is replaced

    Halvoran::testing::resetNameRule();
    EXPECT_EQ(host.checkName("Arm"), 0);
    EXPECT_EQ(host.checkName("1 not a name"), 1);
}

} // namespace
