#include "core/encoding.h"
#include "script/library_text.h"

#include <gtest/gtest.h>

using namespace ScriptLib;

TEST(LibraryText, DeleteAndInsertFollowThePlatform) {
    struct Case {
        const char* s;
        int64_t index, count;
        const char* expected;
    };
    const std::vector<Case> deletes = {{"abcdef", 2, 3, "aef"},
                                       {"abcdef", 5, 10, "abcd"},
                                       {"abcdef", 0, 2, "abcdef"},
                                       {"abcdef", 7, 1, "abcdef"},
                                       {"abcdef", 1, 0, "abcdef"}};
    for (const auto& c : deletes) {
        std::string s = c.s;
        Delete(s, c.index, c.count);
        EXPECT_EQ(s, c.expected) << c.index << " " << c.count;
    }
    const std::vector<std::pair<int64_t, const char*>> inserts = {
        {2, "axybc"}, {1, "xyabc"}, {0, "xyabc"}, {4, "abcxy"}, {9, "abcxy"}};
    for (const auto& [index, expected] : inserts) {
        std::string s = "abc";
        Insert("xy", s, index);
        EXPECT_EQ(s, expected) << index;
    }
}

TEST(LibraryText, SameStrFoldsOnlyLatinLetters) {
    EXPECT_TRUE(SameStr("Abc", "aBC"));
    EXPECT_FALSE(SameStr("Abc", "Abcd"));
    EXPECT_FALSE(SameStr(fromUtf8("Привет"), fromUtf8("привет")));
    EXPECT_TRUE(SameStr(fromUtf8("Привет z"), fromUtf8("Привет Z")));
}

TEST(LibraryText, ReplaceStrDoesNotRescan) {
    EXPECT_EQ(ReplaceStr("aaa", "a", "aa"), "aaaaaa");
    EXPECT_EQ(ReplaceStr("abcABC", "b", "x"), "axcABC");
    EXPECT_EQ(ReplaceStr("abc", "", "x"), "abc");
    EXPECT_EQ(ReplaceStr("a--b--", "--", "-"), "a-b-");
}

TEST(LibraryText, SetTextLengthCutsOrExtends) {
    std::string s = "abcdef";
    SetTextLength(s, 3);
    EXPECT_EQ(s, "abc");
    SetTextLength(s, 5);
    EXPECT_EQ(s.size(), 5u);
    EXPECT_EQ(s.substr(0, 3), "abc");
    SetTextLength(s, -1);
    EXPECT_EQ(s, "");
}
