#include "core/encoding.h"
#include "core/qt_text.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(Encoding, Cp1251RoundTripsThroughUtf8) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"\xCF\xF0\xE8\xE2\xE5\xF2", "Привет"},
        {"\xA8\xB8", "Ёё"},
        {"\x88\xB9\x96\x97", "€№–—"},
        {"\xA5\xB4\xAA\xBA\xAF\xBF\xB2\xB3", "ҐґЄєЇїІі"},
        {"\xA0\xAB\xBB", "\u00A0«»"},
        {"plain ASCII", "plain ASCII"},
        {"", ""},
    };
    for (const auto& [cp1251, utf8] : cases) {
        EXPECT_EQ(toUtf8(cp1251), utf8);
        EXPECT_EQ(fromUtf8(utf8), cp1251);
    }
}

TEST(Encoding, EveryByteRoundTrips) {
    std::string all;
    for (int c = 1; c < 256; ++c)
        all += static_cast<char>(c);
    EXPECT_EQ(fromUtf8(toUtf8(all)), all);
    EXPECT_EQ(fromQString(toQString(all)), all);
}

TEST(Encoding, CharactersWithoutCp1251ByteBecomeQuestionMarks) {
    EXPECT_EQ(fromUtf8("a\u4E2Db"), "a?b");
    EXPECT_EQ(fromUtf8("x\U0001F600y"), "x?y");
    // Broken UTF-8: a stray continuation byte, a lead byte without its continuation, a truncated end.
    EXPECT_EQ(fromUtf8("a\x80z"), "a?z");
    EXPECT_EQ(fromUtf8("a\xD0z"), "a?z");
    EXPECT_EQ(fromUtf8("a\xE2\x82"), "a??");
}

TEST(Encoding, CaseFoldingKnowsCyrillic) {
    EXPECT_EQ(AnsiUpperCase(fromUtf8("привет, ёжик! abc")), fromUtf8("ПРИВЕТ, ЁЖИК! ABC"));
    EXPECT_EQ(AnsiLowerCase(fromUtf8("ПРИВЕТ, ЁЖИК! ABC")), fromUtf8("привет, ёжик! abc"));
    EXPECT_EQ(AnsiUpperCase(fromUtf8("ґєїіў")), fromUtf8("ҐЄЇІЎ"));
    EXPECT_EQ(AnsiUpperCase(fromUtf8("я")), fromUtf8("Я"));
    // Signs without case stay as they are.
    EXPECT_EQ(AnsiUpperCase(fromUtf8("№€«»")), fromUtf8("№€«»"));
}

TEST(Encoding, CompareTextIgnoresCase) {
    EXPECT_TRUE(AnsiSameText(fromUtf8("Телефон"), fromUtf8("тЕЛЕФОН")));
    EXPECT_TRUE(AnsiSameText("Phone", "PHONE"));
    EXPECT_FALSE(AnsiSameText(fromUtf8("Ёж"), fromUtf8("Еж")));
    EXPECT_EQ(AnsiCompareText(fromUtf8("абв"), fromUtf8("АБВ")), 0);
    EXPECT_LT(AnsiCompareText(fromUtf8("Абв"), fromUtf8("абг")), 0);
    EXPECT_GT(AnsiCompareText("b", "A"), 0);
    EXPECT_LT(AnsiCompareText("ab", "ABC"), 0);
}

TEST(Encoding, CompareTextSortsYoBetweenYeAndZhe) {
    EXPECT_LT(AnsiCompareText(fromUtf8("Ель"), fromUtf8("ёж")), 0);
    EXPECT_LT(AnsiCompareText(fromUtf8("ёж"), fromUtf8("Жук")), 0);
    EXPECT_LT(AnsiCompareText("Zebra", fromUtf8("Арбуз")), 0);
    EXPECT_EQ(AnsiCompareText(fromUtf8("Ёж"), fromUtf8("ёЖ")), 0);
}

} // namespace
