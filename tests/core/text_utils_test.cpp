#include "core/encoding.h"
#include "core/utils.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

TEST(TextUtils, LastPosFindsTheLastOccurrence) {
    EXPECT_EQ(LastPos("bc", "abcabc"), 5);
    EXPECT_EQ(LastPos("x", "abcabc"), 0);
    EXPECT_EQ(LastPos("", "abc"), 0);
    EXPECT_EQ(LastPos("abcd", "abc"), 0);
}

TEST(TextUtils, LastPosExOnlyCountsOccurrencesEndingBeforeTheOffset) {
    struct Case {
        std::string sub, text;
        int offset, expected;
    };
    const std::vector<Case> cases = {
        {"bc", "abcabc", 1, 5}, {"bc", "abcabc", 2, 2}, {"b", "abcabc", 1, 5},
        {"b", "abcabc", 3, 2},  {"b", "abcabc", 2, 5},  {"b", "abcabc", 5, 2},
        {"b", "abcabc", 6, 0},  {"b", "abcabc", 0, 0},  {"b", "abcabc", 99, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LastPosEx(c.sub, c.text, c.offset), c.expected) << c.offset;
}

TEST(TextUtils, PosExStartsAtTheOffset) {
    EXPECT_EQ(Pos("b", "abcabc"), 2);
    EXPECT_EQ(PosEx("b", "abcabc", 3), 5);
    EXPECT_EQ(PosEx("b", "abcabc", 0), 0);
    EXPECT_EQ(PosEx("bcd", "abcabc", 5), 0);
    EXPECT_EQ(PosEx("", "abc", 1), 0);
}

TEST(TextUtils, CopyCutsAtTheEnd) {
    EXPECT_EQ(Copy("abcdef", 2, 3), "bcd");
    EXPECT_EQ(Copy("abcdef", 5, 10), "ef");
    EXPECT_EQ(Copy("abcdef", 0, 2), "ab");
    EXPECT_EQ(Copy("abcdef", 7, 1), "");
    EXPECT_EQ(Copy("abcdef", 2, -1), "");
}

TEST(TextUtils, TrimRemovesSpacesAndControlCharacters) {
    EXPECT_EQ(Trim(" \t\r\n a b \x01"), "a b");
    EXPECT_EQ(TrimLeft("  a "), "a ");
    EXPECT_EQ(TrimRight("  a "), "  a");
    EXPECT_EQ(Trim("   "), "");
}

struct CutCase {
    std::string text, left, right, expected;
};

void expectCuts(std::string (*cut)(std::string_view, std::string_view, std::string_view),
                const std::vector<CutCase>& cases) {
    for (const auto& c : cases)
        EXPECT_EQ(cut(c.text, c.left, c.right), c.expected) << c.text << " " << c.left << " " << c.right;
}

TEST(TextUtils, StrBetweenCutsBetweenFirstLeftAndNextRight) {
    expectCuts(StrBetween, {
                               {"a=1;b=2;", "b=", ";", "2"},
                               {"a=1;b=2;", "", ";", "a=1"},
                               {"a=1;b=2;", "c=", ";", ""},
                               {"a=1;b=2;", "a=", "", "1;b=2;"},
                               {"a=1;b=2", "b=", ";", ""},
                               // The right delimiter is searched after the left one, not before it.
                               {";a=1;", "a=", ";", "1"},
                               {"a=", "a=", "", ""},
                           });
}

TEST(TextUtils, StrBetweenRevTakesNearestLeftBeforeFirstRight) {
    expectCuts(StrBetweenRev, {
                                  {"<td>1</td><td>2</td>", "<td>", "</td>", "1"},
                                  {"<td><td>7</td>", "<td>", "</td>", "7"},
                                  {"x<b>y</b>", "", "</b>", "x<b>y"},
                                  {"x<b>y</b>", "<b>", "", "y</b>"},
                                  {"</td>1", "<td>", "</td>", ""},
                                  {"<td>1", "<td>", "</td>", ""},
                                  {"1</td>", "<td>", "</td>", ""},
                                  {"<td></td>", "<td>", "</td>", ""},
                              });
}

TEST(TextUtils, StripTagsKeepsOneLineOfText) {
    EXPECT_EQ(StripTags("<p>Error:  <b>bad</b>\r\n code</p>"), "Error: bad code");
    // Spaces inside a tag count like any other.
    EXPECT_EQ(StripTags("<font color=red>x</font>"), " x");
    EXPECT_EQ(StripTags(" lead"), "lead");
    EXPECT_EQ(StripTags("a\tb"), "ab");
    EXPECT_EQ(StripTags("a > b"), "a  b");
}

TEST(TextUtils, DecodeHexStopsAtTheFirstBadPair) {
    EXPECT_EQ(DecodeHex("4142"), "AB");
    EXPECT_EQ(DecodeHex("414"), "A");
    EXPECT_EQ(DecodeHex("6a6B"), "jk");
    EXPECT_EQ(DecodeHex("41zz42"), std::string("A\0\0", 3));
    EXPECT_EQ(DecodeHex(""), "");
}

TEST(TextUtils, ExpandLineBreaksTurnsBackslashNIntoCrLf) {
    EXPECT_EQ(ExpandLineBreaks("\\n"), "\r\n");
    EXPECT_EQ(ExpandLineBreaks("a\\nb\\n"), "a\r\nb\r\n");
    EXPECT_EQ(ExpandLineBreaks("a\\tb\\"), "a\\tb\\");
}

TEST(TextUtils, IsAsciiRejectsHighBytes) {
    EXPECT_TRUE(isAscii(""));
    EXPECT_TRUE(isAscii("Hello, world\x7f"));
    EXPECT_FALSE(isAscii(fromUtf8("Привет")));
    EXPECT_FALSE(isAscii("a\x80"));
}

TEST(TextUtils, RandomStringDrawsFromTheGivenCharacters) {
    RandSeed(42);
    const std::string s = RandomString("abc", 300);
    ASSERT_EQ(s.size(), 300u);
    EXPECT_EQ(s.find_first_not_of("abc"), std::string::npos);
    EXPECT_EQ(std::set<char>(s.begin(), s.end()).size(), 3u);
    EXPECT_EQ(RandomString("", 5), "");
    EXPECT_EQ(RandomString("abc", 0), "");
}

TEST(Random, SeedRepeatsTheSequence) {
    RandSeed(7);
    const std::string a = RandomString("0123456789", 32);
    const double fa = RandomFloat();
    RandSeed(7);
    EXPECT_EQ(RandomString("0123456789", 32), a);
    EXPECT_EQ(RandomFloat(), fa);
}

TEST(Random, RandomIntStaysInRange) {
    RandSeed(1);
    std::set<int32_t> seen;
    for (int i = 0; i < 1000; ++i) {
        const int32_t v = RandomInt(10);
        ASSERT_GE(v, 0);
        ASSERT_LT(v, 10);
        seen.insert(v);
        const double f = RandomFloat();
        ASSERT_GE(f, 0.0);
        ASSERT_LT(f, 1.0);
    }
    EXPECT_EQ(seen.size(), 10u);
    EXPECT_EQ(RandomInt(0), 0);
    EXPECT_EQ(RandomInt(-5), 0);
    EXPECT_LT(RandomInt(2147483647), 2147483647);
}

} // namespace
