#include "script/text_object.h"

#include <gtest/gtest.h>

TEST(Text, HoldsWhatTheGateWrites) {
    TText html;
    EXPECT_EQ(html.Text(), "");
    html.SetText("<p>page</p>");
    EXPECT_EQ(html.Text(), "<p>page</p>");
}

TEST(Text, PositionSearches) {
    TText t("abcabc");
    struct Case {
        const char* what;
        int got;
        int expected;
    };
    const std::vector<Case> cases = {
        {"Pos finds the first", t.Pos("bc"), 2},
        {"Pos of a missing text", t.Pos("x"), 0},
        {"Pos of the empty text", t.Pos(""), 0},
        {"PosEx at the offset", t.PosEx("bc", 2), 2},
        {"PosEx after the first", t.PosEx("bc", 3), 5},
        {"PosEx with too few bytes left", t.PosEx("bc", 6), 0},
        {"PosEx with an offset below 1", t.PosEx("a", 0), 0},
        {"LastPos finds the last", t.LastPos("bc"), 5},
        {"LastPosEx offset 1 sees every occurrence", t.LastPosEx("b", 1), 5},
        {"LastPosEx offset 3 skips the one ending too late", t.LastPosEx("b", 3), 2},
        {"LastPosEx offset 2 of bc", t.LastPosEx("bc", 2), 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.expected) << c.what;
    EXPECT_TRUE(t.ExistsStr("ca"));
    EXPECT_FALSE(t.ExistsStr("cb"));
    EXPECT_FALSE(t.ExistsStr(""));
}

TEST(Text, CuttingOutOfThePage) {
    TText t("a=1;b=2;");
    EXPECT_EQ(t.StrBetween("b=", ";"), "2");
    EXPECT_EQ(t.StrBetween("", ";"), "a=1");
    EXPECT_EQ(t.StrBetween("c=", ";"), "");
    TText row("<td>1</td><td>2</td>");
    EXPECT_EQ(row.StrBetweenRev("<td>", "</td>"), "1");
}

TEST(Text, RegExpGroups) {
    TText t("x id=42 y");
    EXPECT_EQ(t.RegExp("id=(\\d+)", 1), "42");
    EXPECT_EQ(t.RegExp("id=(\\d+)", 0), "id=42");
    EXPECT_EQ(t.RegExp("id=(\\d+)", 2), "");
    EXPECT_EQ(t.RegExp("nothing(", 0), "");
    EXPECT_ANY_THROW(t.RegExp("", 0));
}
