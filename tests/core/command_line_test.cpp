#include "core/command_line.h"
#include "core/encoding.h"

#include <gtest/gtest.h>

TEST(CommandLine, SwitchesAreReadWithTheirValuesInOrder) {
    struct Case {
        std::string arg;
        std::vector<TCommandLineSwitch> expected;
    } cases[] = {
        {"-p/home/u/profile", {{"p", "/home/u/profile"}}},
        {"/P\"C:\\My Profile\"", {{"p", "C:\\My Profile"}}},
        {"-p\"a \"\"quoted\"\" name\"", {{"p", "a \"quoted\" name"}}},
        {"-IGgate.xml", {{"ig", "gate.xml"}}},
        {"/il\"set with blank.xml.gz\"", {{"il", "set with blank.xml.gz"}}},
        {"-p\"unclosed", {{"p", "\"unclosed"}}},
        {"-p", {{"p", ""}}},
        {"p/home/u/profile", {}}, // no leading minus sign or slash
        {"-", {}},                // too short
        {"-x/whatever", {}},      // unknown letters
        {"--profile", {}},        // the second minus sign is no switch letter
        {fromUtf8("-pПрофиль"), {{"p", fromUtf8("Профиль")}}},
    };
    for (const auto& c : cases) {
        auto got = ParseCommandLine({c.arg});
        ASSERT_EQ(got.size(), c.expected.size()) << c.arg;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].Letters, c.expected[i].Letters) << c.arg;
            EXPECT_EQ(got[i].Value, c.expected[i].Value) << c.arg;
        }
    }
}

TEST(CommandLine, EveryImportSwitchIsKeptInOrder) {
    const std::vector<std::string> args = {"-iga.xml", "plain", "-p/tmp/x", "/ILb.xml.gz", "-igc.xml"};
    EXPECT_EQ(SwitchValues(args, "ig"), (std::vector<std::string>{"a.xml", "c.xml"}));
    EXPECT_EQ(SwitchValues(args, "il"), (std::vector<std::string>{"b.xml.gz"}));
    EXPECT_EQ(SwitchValues(args, "p"), (std::vector<std::string>{"/tmp/x"}));
}

TEST(CommandLine, DequoteRemovesOnlyASurroundingPair) {
    EXPECT_EQ(DequoteSwitchValue("\"\""), "");
    EXPECT_EQ(DequoteSwitchValue("\"a\"b\""), "a\"b");
    EXPECT_EQ(DequoteSwitchValue("a\"\"b"), "a\"\"b");
    EXPECT_EQ(DequoteSwitchValue("\""), "\"");
}
