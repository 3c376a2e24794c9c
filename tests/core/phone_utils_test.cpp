#include "core/encoding.h"
#include "core/options.h"
#include "core/utils.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct PartCase {
    std::string number, format;
    int part;
    std::string expected;
};

TEST(PhoneUtils, ExtractPhonePartCutsByFormatCounts) {
    const std::vector<PartCase> cases = {
        {"70001234567", "1.3.7", ppCountry, "7"},
        {"70001234567", "1.3.7", ppDef, "000"},
        {"70001234567", "1.3.7", ppNumber, "1234567"},
        {"70001234567", "1.3.7", 3, ""},
        {"70001234567", "1.3.7", -1, ""},
        // A missing "." leaves the rest of the format to every later count.
        {"70001234567", "7", ppCountry, "7000123"},
        {"70001234567", "7", ppDef, "4567"},
        {"70001234567", "7", ppNumber, ""},
        {"70001234567", "1.3", ppNumber, "123"},
        // A count that is not a number is 0.
        {"70001234567", "x.3.7", ppCountry, ""},
        {"70001234567", "x.3.7", ppDef, "700"},
        {"70001234567", "x.3.7", ppNumber, "0123456"},
        // Cut at the end of the number.
        {"7000", "1.3.7", ppNumber, ""},
        {"70001", "1.3.7", ppNumber, "1"},
        {"", "1.3.7", ppCountry, ""},
        {"380441234567", "3.2.7", ppDef, "44"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExtractPhonePart(c.number, c.format, c.part), c.expected)
            << c.number << " " << c.format << " part " << c.part;
}

TEST(PhoneUtils, PhoneMatchesFormatWhenCountsAddUpToLength) {
    EXPECT_TRUE(PhoneMatchesFormat("70001234567", "1.3.7"));
    EXPECT_FALSE(PhoneMatchesFormat("70001234567", "1.3.6"));
    EXPECT_TRUE(PhoneMatchesFormat("70001234567", "11"));
    EXPECT_TRUE(PhoneMatchesFormat("70001234567", "1.3.x.7"));
    EXPECT_TRUE(PhoneMatchesFormat("", ""));
}

struct FormatCase {
    std::string number, format;
    bool formatted;
    std::string expected;
};

TEST(PhoneUtils, FormatPhoneDashesTheSubscriberPart) {
    const std::vector<FormatCase> cases = {
        {"70001234567", "1.3.7", true, "+7 000 123-45-67"},
        {"70001234567", "1.3.7", false, "+70001234567"},
        {"70001234567", "1.3.6", true, "+70001234567"},
        {"70001234567", "", true, "+70001234567"},
        {"380441234567", "3.2.7", true, "+380 44 123-45-67"},
        {"7000123456", "1.3.6", true, "+7 000 12-34-56"},
        {"700012345", "1.3.5", true, "+7 000 1-23-45"},
        // Shorter than five digits: the first dash goes to the very start.
        {"70001234", "1.3.4", true, "+7 000 -12-34"},
        {"7000123", "1.3.3", true, "+7 000 -1-23"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatPhone(c.number, c.format, c.formatted), c.expected) << c.number << " " << c.format;
}

TEST(PhoneUtils, FormatPhoneFollowsTheFormatPhonesSetting) {
    TempDir dir;
    TIniKeyStore store((dir / "Zelnoria.ini").string());
    TOptions options(&store);
    GlobalOptions = &options;
    EXPECT_EQ(FormatPhone("70001234567", "1.3.7"), "+7 000 123-45-67");
    options.WriteBool("Interface\\FormatPhones", false);
    EXPECT_EQ(FormatPhone("70001234567", "1.3.7"), "+70001234567");
    EXPECT_EQ(FormatNameAndPhone("Ivan", "70001234567", "1.3.7"), "Ivan [+70001234567]");
    GlobalOptions = nullptr;
    EXPECT_EQ(FormatPhone("70001234567", "1.3.7"), "+7 000 123-45-67");
}

TEST(PhoneUtils, FormatNameAndPhoneCombinesNameAndNumber) {
    EXPECT_EQ(FormatNameAndPhone("Ivan", "70001234567", "1.3.7"), "Ivan [+7 000 123-45-67]");
    EXPECT_EQ(FormatNameAndPhone("Ivan", "", "1.3.7"), "Ivan");
    EXPECT_EQ(FormatNameAndPhone("", "70001234567", ""), "+70001234567");
    EXPECT_EQ(FormatNameAndPhone("Ivan", "70001234567", ""), "Ivan [+70001234567]");
}

TEST(PhoneUtils, DigitsOnlyKeepsDecimalDigits) {
    EXPECT_EQ(DigitsOnly("+7 (900) 123-45-67"), "79001234567");
    EXPECT_EQ(DigitsOnly(fromUtf8("Иван [+7 921]")), "7921");
    EXPECT_EQ(DigitsOnly("abc"), "");
}

TEST(PhoneUtils, BracketPartIsTrimmedInnerText) {
    EXPECT_EQ(BracketPart("Ivan [ +7 921\t]"), "+7 921");
    EXPECT_EQ(BracketPart("Ivan [+7 921"), "");
    EXPECT_EQ(BracketPart("Ivan +7 921]"), "");
    EXPECT_EQ(BracketPart("a ] b [7] c [8]"), "7");
}

TEST(PhoneUtils, SplitNameAndPhoneSplitsAtTheBracket) {
    std::string name = "x", phone = "y";
    EXPECT_TRUE(SplitNameAndPhone(fromUtf8("Иван Петров [+7 921]"), name, phone));
    EXPECT_EQ(name, fromUtf8("Иван Петров"));
    EXPECT_EQ(phone, "+7 921");

    EXPECT_FALSE(SplitNameAndPhone("Ivan +7 921", name, phone));
    EXPECT_EQ(name, "");
    EXPECT_EQ(phone, "");

    EXPECT_TRUE(SplitNameAndPhone("  Ivan  [ 7921 ", name, phone));
    EXPECT_EQ(name, "Ivan");
    EXPECT_EQ(phone, "");
}

} // namespace
