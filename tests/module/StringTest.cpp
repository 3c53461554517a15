// ACL_String: shared blocks, release, static strings, null against empty,
// and the case-insensitive equality and hash of the name cache.
#include <telmur/Module.h>

#include <Halvoran/BaseDLL.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/StaticStrings.h"
#include "support/AllocatorBalance.h"

namespace {

using BaseDLL::testing::liveBlocks;

TEST(ACLString, NullAndEmptyTextDiffer) {
    const ACL_String null(nullptr);
    const ACL_String empty("");
    const ACL_String defaulted;
    EXPECT_TRUE(null.isNull());
    EXPECT_EQ(null.chars(), nullptr);
    EXPECT_STREQ(null.c_str(), "");
    EXPECT_FALSE(empty.isNull());
    EXPECT_STREQ(empty.chars(), "");
    EXPECT_TRUE(null.isEmpty());
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_EQ(null.length(), 0u);
    EXPECT_EQ(empty.length(), 0u);
    EXPECT_NE(null, empty);
    EXPECT_EQ(null, defaulted);
    EXPECT_EQ(ACL_String::hashIgnoreCase(null), 0u);
    EXPECT_EQ(ACL_String::hashIgnoreCase(empty), 0u);
    EXPECT_EQ(ACL_String(nullptr, 0), null);
}

TEST(ACLString, CopiesShareOneBlockUntilTheLastIsReleased) {
    const std::int64_t before = liveBlocks();
    {
        ACL_String copy;
        {
            ACL_String first("Link1");
            EXPECT_EQ(liveBlocks(), before + 1);
            EXPECT_EQ(first.refCount(), 1u);
            copy = first;
            EXPECT_EQ(copy.chars(), first.chars());
            EXPECT_EQ(first.refCount(), 2u);
            ACL_String third(first);
            EXPECT_EQ(first.refCount(), 3u);
        }
        EXPECT_STREQ(copy.chars(), "Link1");
        EXPECT_EQ(copy.refCount(), 1u);
        EXPECT_EQ(liveBlocks(), before + 1);

        const ACL_String& same = copy;
        copy = same; // self-assignment keeps the block
        EXPECT_STREQ(copy.chars(), "Link1");
        ACL_String moved(std::move(copy));
        EXPECT_TRUE(copy.isNull());
        EXPECT_EQ(moved.refCount(), 1u);
        moved = ACL_String("other"); // the old block is freed
        EXPECT_EQ(liveBlocks(), before + 1);
        moved = ACL_String();
        EXPECT_EQ(liveBlocks(), before);
    }
    EXPECT_EQ(liveBlocks(), before);
}

TEST(ACLString, BlocksHoldExactlyTheBytesGiven) {
    const ACL_String prefix("abcdef", 3);
    EXPECT_STREQ(prefix.chars(), "abc");
    EXPECT_EQ(prefix.length(), 3u);
    EXPECT_EQ(prefix, ACL_String("abc"));
    EXPECT_NE(prefix, ACL_String("abcdef"));
    EXPECT_NE(prefix, ACL_String("ABC"));
    // Bytes that are not UTF-8 are kept as they are.
    const ACL_String raw("\xFF\xC3");
    EXPECT_EQ(std::memcmp(raw.chars(), "\xFF\xC3", 3), 0);
}

TEST(ACLString, FailedAllocationGivesTheNullString) {
    const std::int64_t before = liveBlocks();
    {
        telmur_test::FailingAllocations failing(1);
        const ACL_String s("text");
        EXPECT_EQ(failing.fired(), 1);
        EXPECT_TRUE(s.isNull());
    }
    EXPECT_EQ(liveBlocks(), before);
}

TEST(ACLString, StaticStringsAreNeverFreed) {
    static ACL_StaticStringBlock block("Key");
    const std::int64_t before = liveBlocks();
    for (int round = 0; round < 3; ++round) {
        ACL_String s(block);
        ACL_String copy = s;
        ACL_String again(TELMUR_Strings::s_ClassType);
        EXPECT_EQ(block.count, 4u);
    }
    // Back to its starting count: releasing every copy never reached zero.
    EXPECT_EQ(block.count, 2u);
    EXPECT_STREQ(ACL_String(block).chars(), "Key");
    EXPECT_STREQ(TELMUR_Strings::s_ClassType.chars(), "ClassType");
    EXPECT_GE(TELMUR_Strings::s_ClassType.refCount(), 2u);
    EXPECT_FALSE(TELMUR_Strings::s_emptyText.isNull());
    EXPECT_TRUE(TELMUR_Strings::s_emptyText.isEmpty());
    EXPECT_EQ(liveBlocks(), before);
}

struct IgnoreCaseCase {
    const char* a;
    const char* b;
    bool equal;
};

// UTF-8 spelled out: U+00E9 e acute, U+00C9 E acute, U+0398 / U+03B8 theta,
// U+0414 / U+0434 De, U+0528 / U+0529 En with left hook, U+037F / U+03F3 yot,
// U+20AC euro, U+1E00 / U+1E01 A / a with ring below.
const IgnoreCaseCase s_ignoreCaseCases[] = {
    {"Link", "LINK", true},
    {"link", "LINK", true},
    {"Link1", "LINK2", false},
    {"Link", "Lin", false},
    {"Lin", "Link", false},
    {"", "", true},
    {"", nullptr, true},
    {"a", "", false},
    {"\xC3\xA9", "\xC3\x89", true},
    {"caf\xC3\xA9", "CAF\xC3\x89", true},
    {"\xCE\x98", "\xCE\xB8", false},
    {"\xD0\x94", "\xD0\xB4", true},
    {"\xD4\xA8", "\xD4\xA9", false},
    {"\xCD\xBF", "\xCF\xB3", false},
    {"e", "\xC3\xA9", false},
    {"\xE2\x82\xAC", "\xE2\x82\xAC", true},
    {"\xE1\xB8\x80", "\xE1\xB8\x81", false},
    {"\xC3\xA9", "\xE2\x82\xAC", false},
    // Units by the lead byte alone: the bytes after a lead are taken whatever they are.
    {"\xC3Z", "\xC3\x9A", true}, // 'Z' and 0x9A share their six low bits
    {"\x80\x80", "\x80\xC0", true},
    {"\x80\x41\x62", "\x80\x61\x42", false}, // a stray byte takes "A" into its unit
    // A four-byte character is a unit of three bytes, then its last byte leads a unit of two
    // that takes the next byte with it.
    {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80", true},
    {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x81", false},
    {"\xF0\x9F\x98", "\xF0\x9F\x98\x80", false},
    {"x\xF0\x9F\x98\x80\x61", "X\xF0\x9F\x98\x80\x41", false},
    {"x\xF0\x9F\x98\x80\x61", "X\xF0\x9F\x98\x80\x61", true},
    // A unit cut short by the end of the text ends there; its missing bytes count as zero.
    {"\xC3", "\xC3", true},
    {"\xC3", "\xC3\x80", true},
    {"\xC3", "\xC4", false},
    {"\xC3", "\xC3\xA9", false},
    {"a\xE2\x82", "A\xE2\x82", true},
    {"a\xE2\x82", "a\xE2\x82\x80", true},
    {"a\xE2\x82", "a\xE2\x82\xAC", false},
    {"\xE2", "\xE2", true},
    {"\xE2", "\xE2\x80", true},
};

TEST(ACLStringIgnoreCase, EqualityAndHashAgree) {
    for (const IgnoreCaseCase& c : s_ignoreCaseCases) {
        SCOPED_TRACE(std::string(c.a ? c.a : "(null)") + " | " + (c.b ? c.b : "(null)"));
        // Through blocks of exactly the text's size, so reading past the zero shows
        // under AddressSanitizer.
        const ACL_String a(c.a);
        const ACL_String b(c.b);
        EXPECT_EQ(ACL_String::equalsIgnoreCase(a, b), c.equal);
        EXPECT_EQ(ACL_String::equalsIgnoreCase(b, a), c.equal);
        EXPECT_EQ(ACL_String::equalsIgnoreCase(c.a, c.b), c.equal);
        const unsigned ha = ACL_String::hashIgnoreCase(a);
        const unsigned hb = ACL_String::hashIgnoreCase(b);
        EXPECT_LT(ha, 101u);
        EXPECT_LT(hb, 101u);
        if (c.equal) {
            EXPECT_EQ(ha, hb);
        }
    }
}

TEST(ACLStringIgnoreCase, HashValues) {
    struct Case {
        const char* text;
        unsigned hash;
    };
    const Case cases[] = {
        {"", 0},
        {"LINK", 38}, // ((108*64 + 105)*64 + 110)*64 + 107, mod 101 at each step
        {"link", 38},
        {"Link1", 57},
        {"\xC3\xA9", 31},        // L(U+00E9) = 233, added
        {"\xC3\x89", 31},        // U+00C9 maps to U+00E9
        {"\xCE\x98", 11},        // U+0398 = 920 maps to itself
        {"\xCE\xB8", 43},        // U+03B8 = 952
        {"\xE2\x82\xAC", 8},     // three bytes: U+20AC + 0x80 = 8492, added
        {"\xC3", 22},            // two bytes, the missing one zero: L(U+00C0) = 224
        {"a\xE2\x82", 61},       // 'a', then three bytes, the missing one zero: 97 + 8448
        {"\xF0\x9F\x98\x80", 2}, // three bytes (67544 + 0x80), then 0x80 and zero: 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ACL_String::hashIgnoreCase(c.text), c.hash);
    }
    EXPECT_EQ(ACL_String::hashIgnoreCase(static_cast<const char*>(nullptr)), 0u);
}

} // namespace
