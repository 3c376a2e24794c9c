#include "core/encoding.h"
#include "core/utils.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(RegExp, ReturnsTheAskedGroupOfTheFirstMatch) {
    struct Case {
        std::string text, pattern;
        int index;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"id=42", "id=(\\d+)", 1, "42"},
        {"id=42", "id=(\\d+)", 0, "id=42"},
        {"id=42", "id=(\\d+)", 2, ""},
        {"id=42 id=43", "id=(\\d+)", 1, "42"},
        {"nothing", "id=(\\d+)", 0, ""},
        // A group that took no part reads empty; the count only reaches the highest group that did.
        {"ab", "(x)?(a)(b)", 1, ""},
        {"ab", "(x)?(a)(b)", 3, "b"},
        {"a", "(a)(x)?", 1, "a"},
        {"a", "(a)(x)?", 2, ""},
        // Multi-line: "^" and "$" at line breaks; dot-all: "." crosses them.
        {"first\nsecond=2\n", "^second=(\\d)$", 1, "2"},
        {"<b>1\n2</b>", "<b>(.*)</b>", 1, "1\n2"},
        // Case-sensitive.
        {"ID=1", "id=(\\d)", 1, ""},
        // A pattern that does not compile gives the empty text.
        {"abc", "(unclosed", 0, ""},
        {"", "^$", 0, ""},
        {"", "x*", 0, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RegExp(c.text, c.pattern, c.index), c.expected) << c.text << " ~ " << c.pattern << " #" << c.index;
}

TEST(RegExp, MatchesWindows1251Bytes) {
    const std::string text = fromUtf8("Код: Ёжик");
    EXPECT_EQ(RegExp(text, fromUtf8("Код: (\\S+)"), 1), fromUtf8("Ёжик"));
}

TEST(RegExp, EmptyPatternAndNegativeIndexAreErrors) {
    try {
        RegExp("abc", "", 0);
        FAIL() << "no error for an empty pattern";
    } catch (const ERegExpError& e) {
        EXPECT_STREQ(e.what(), "Required value is null");
    }
    EXPECT_THROW(RegExp("abc", "b", -1), ERegExpError);
}

} // namespace
