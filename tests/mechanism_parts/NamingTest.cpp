// Mechanism object naming: the host's answer decides between the name itself and a variant,
// variants are built by fixed rules and cached without regard to letter case.
#include "Fixture.h"

#include "base/StaticStrings.h"

using namespace parts_test;
using TELMUR_Naming::getAcceptableName;
using TELMUR_Naming::s_nameCache;

namespace {

// A rule that answers one value and counts how often it was asked.
struct CountingRule {
    int answer;
    int* calls;
    int operator()(const char*) const {
        ++*calls;
        return answer;
    }
};

struct VariantCase {
    const char* what;
    int answer;
    std::string name;
    std::string expected; // empty: no variant, nothing cached
};

TEST(NamingTest, RefusedNamesGetTheirVariantOnceAndFromTheCacheAfterwards) {
    const VariantCase cases[] = {
        {"reserved word: one underscore", 8282, "Base", "Base_"},
        {"reserved word: length not limited", 8282, std::string(3000, 'r'),
         std::string(3000, 'r') + "_"},
        {"too long: the first 1899 bytes", 8902, std::string(2500, 'L'), std::string(1899, 'L')},
        {"too long but short", 8902, "shortish", "shortish"},
        {"digits dropped, space and hyphen to '_', dot removed", 1, "12 Arm-link.3", "_Arm_link3"},
        {"leading digit", 1, "3D-Joint", "D_Joint"},
        {"leading hyphen stops the skipping", 1, "-x", "_x"},
        {"any other answer is alike", 42, "7 Seven.Up", "_SevenUp"},
        {"negative answer", -5, "#Hash Tag", "Hash_Tag"},
        {"control bytes and 0x7F removed inside", 1, "Tab\tbed\x7F\x01 x", "Tabbed_x"},
        {"UTF-8 inside a name stays", 1, "Ar\xC3\xAAte 2", "Ar\xC3\xAAte_2"},
        {"UTF-8 at the start is dropped", 1, "\xC3\x89tage", "tage"},
        {"cut after mapping to 1899 bytes", 1, "9" + std::string(2000, 'q') + "!",
         std::string(1899, 'q')},
        {"only digits", 1, "123", ""},
        {"only punctuation", 1, "...", ""},
        {"only UTF-8 and digits", 1, "\xC3\xA9\xC3\xA8 12", "_12"},
    };
    for (const VariantCase& c : cases) {
        SCOPED_TRACE(c.what);
        int calls = 0;
        ScopedNameRule rule(CountingRule{c.answer, &calls});
        const ACL_String name(c.name.c_str());
        const unsigned before = s_nameCache.count();

        const ACL_String& first = getAcceptableName(name);
        EXPECT_EQ(std::string(first.c_str()), c.expected);
        EXPECT_EQ(calls, 1) << "one host call per name; the variant is not checked again";
        EXPECT_NE(&first, &name);
        EXPECT_EQ(s_nameCache.count(), before + (c.expected.empty() ? 0 : 1));

        const ACL_String& second = getAcceptableName(ACL_String(c.name.c_str()));
        EXPECT_EQ(calls, 2);
        const ACL_String* expectedSecond =
            c.expected.empty() ? &TELMUR_Strings::s_emptyText : &first;
        EXPECT_EQ(&second, expectedSecond) << "the cached value is handed out again";
        EXPECT_EQ(s_nameCache.count(), before + (c.expected.empty() ? 0 : 1));
    }
}

TEST(NamingTest, AcceptedNameIsTheArgumentItselfAndNeverCached) {
    int calls = 0;
    ScopedNameRule rule(CountingRule{0, &calls});
    const ACL_String name("12 not a host name");
    const unsigned before = s_nameCache.count();
    EXPECT_EQ(&getAcceptableName(name), &name);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(s_nameCache.count(), before);
}

TEST(NamingTest, EmptyNamesGiveTheStaticEmptyStringWithoutAskingTheHost) {
    int calls = 0;
    ScopedNameRule rule(CountingRule{0, &calls});
    const ACL_String null;
    const ACL_String empty("");
    EXPECT_EQ(&getAcceptableName(null), &TELMUR_Strings::s_emptyText);
    EXPECT_EQ(&getAcceptableName(empty), &TELMUR_Strings::s_emptyText);
    EXPECT_EQ(calls, 0);
}

TEST(NamingTest, CacheIsConsultedWithoutRegardToCaseAndWhateverTheAnswer) {
    const ACL_String* variant = nullptr;
    {
        ScopedNameRule rule([](const char*) { return 1; });
        variant = &getAcceptableName(ACL_String("Arm-1"));
        EXPECT_STREQ(variant->c_str(), "Arm_1");
        EXPECT_EQ(&getAcceptableName(ACL_String("arm-1")), variant);
        EXPECT_EQ(&getAcceptableName(ACL_String("ARM-1")), variant);
        // Two-byte UTF-8 letters fold too: E and e with acute accent.
        const ACL_String& accented = getAcceptableName(ACL_String("Caf\xC3\x89 1"));
        EXPECT_STREQ(accented.c_str(), "Caf\xC3\x89_1");
        EXPECT_EQ(&getAcceptableName(ACL_String("caf\xC3\xA9 1")), &accented);
    }
    {
        // A refusal of another kind still finds the variant built before.
        ScopedNameRule rule([](const char*) { return 8282; });
        EXPECT_EQ(&getAcceptableName(ACL_String("arm-1")), variant);
    }
    {
        // A name the host now accepts is used as it stands; the cache is not asked.
        ScopedNameRule rule(acceptAll);
        const ACL_String name("arm-1");
        EXPECT_EQ(&getAcceptableName(name), &name);
    }
}

TEST(NamingTest, FourByteCharactersAndStrayBytesFoldByTheirUnits) {
    ScopedNameRule rule([](const char*) { return 1; });
    struct Case {
        const char* first;
        const char* second;
        bool shared; // the second name finds the first one's variant
    };
    // After a four-byte character its last byte and the next byte form one unit, and so do a
    // stray continuation byte and the byte after it: the letter there no longer folds.
    const Case cases[] = {
        {"Gear\xF0\x9F\x98\x80x 1", "GEAR\xF0\x9F\x98\x80x 1", true},
        {"Cog\xF0\x9F\x98\x80x 1", "Cog\xF0\x9F\x98\x80X 1", false},
        {"Nut\x80y 2", "NUT\x80y 2", true},
        {"Bolt\x80y 2", "Bolt\x80Y 2", false},
        {"Pin\xC3", "PIN\xC3\x80", true}, // the missing byte counts as zero
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first);
        const ACL_String& first = getAcceptableName(ACL_String(c.first));
        const ACL_String& second = getAcceptableName(ACL_String(c.second));
        EXPECT_EQ(&first == &second, c.shared);
        EXPECT_EQ(s_nameCache.lookup(ACL_String(c.second)), &second);
    }
}

TEST(NamingTest, HostsOwnRuleGivesItsAnswers) {
    Halvoran::testing::resetNameRule();
    const ACL_String plain("Link_7");
    EXPECT_EQ(&getAcceptableName(plain), &plain);
    EXPECT_STREQ(getAcceptableName(ACL_String("World")).c_str(), "World_");
    EXPECT_STREQ(getAcceptableName(ACL_String(std::string(1950, 'W').c_str())).c_str(),
                 std::string(1899, 'W').c_str());
    EXPECT_STREQ(getAcceptableName(ACL_String("2nd link")).c_str(), "nd_link");
}

} // namespace
