#include "support/run_program.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

class CliEval : public ::testing::Test {
protected:
    ProgramRun eval(std::vector<std::string> args) {
        args.insert(args.begin(), "eval");
        // A profile of its own, so that nothing reaches the real home.
        return RunProgram(ZEL_CLI_PATH, args, {{"APPDATA", (tmp_ / "appdata").string()}}, 30000);
    }
    TempDir tmp_;
};

TEST_F(CliEval, EveryRunDrawsOtherRandomNumbers) {
    const std::string script = "eval(RandomString('0123456789abcdef', 32))";
    ProgramRun first = eval({script});
    ProgramRun second = eval({script});
    ASSERT_EQ(first.exitCode, 0) << first.err;
    ASSERT_EQ(second.exitCode, 0) << second.err;
    EXPECT_EQ(first.out.size(), 33u);
    EXPECT_NE(first.out, second.out);
}

TEST_F(CliEval, PrintsTheValueOfLiteralsAndScripts) {
    struct Case {
        std::vector<std::string> args;
        std::string out;
    };
    const std::vector<Case> cases = {
        {{" plain text"}, " plain text\n"},
        {{"eval(1 + 2 * 3)"}, "7\n"},
        {{"EVAL(7 / 2)"}, "3,5\n"},
        {{"--var", "Phone=79001234567", "eval(Copy(SMS['Phone'], 2, 3))"}, "900\n"},
        // Arguments and output are UTF-8; the script works in the program's own code page.
        {{"--var", "Text=привет", "eval(UpperCase(SMS.ItemsNamed['text']) + '!')"}, "ПРИВЕТ!\n"},
        {{"eval(SMS['Missing'])"}, "\n"},
        {{"eval(VarArrayOf([1, 'a']))"}, "[1, a]\n"},
    };
    for (const auto& c : cases) {
        ProgramRun run = eval(c.args);
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.exitCode, 0) << c.args.back() << ": " << run.err;
        EXPECT_EQ(run.out, c.out) << c.args.back();
    }
}

TEST_F(CliEval, HtmlHoldsThePageFile) {
    std::ofstream(tmp_ / "page.html", std::ios::binary) << "<form><input name=\"sid\" value=\"A1B2\"></form>";
    ProgramRun run =
        eval({"--html", (tmp_ / "page.html").string(), "eval('http://x/?sid=' + Html.StrBetween('value=\"', '\"'))"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "http://x/?sid=A1B2\n");
}

TEST_F(CliEval, ErrorsShowTheMessageAndTheLine) {
    ProgramRun run = eval({"eval(begin\n  x := 1;\n  Result := x + Nobody\nend)"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("Ошибка парсинга  (Unknown identifier 'Nobody'): 33"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("line 3, column 17"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("  Result := x + Nobody\n                  ^"), std::string::npos) << run.err;
}

TEST_F(CliEval, ALongLineIsShownAroundTheError) {
    std::string script = "x := 'a'";
    for (int i = 0; i < 20; ++i)
        script += " + 'abcdefghij'";
    script += " + Nobody + 'tail'";
    for (int i = 0; i < 20; ++i)
        script += " + 'abcdefghij'";
    ProgramRun run = eval({"eval(" + script + ")"});
    EXPECT_EQ(run.exitCode, 1);
    const std::string shown = script.substr(script.find("Nobody") - 50, 100);
    EXPECT_NE(run.err.find("  ..." + shown + "...\n" + std::string(2 + 3 + 50, ' ') + "^"), std::string::npos)
        << run.err;
}

TEST_F(CliEval, HelpExplainsTheOptionsAndALiteralCanFollowDashes) {
    ProgramRun help = eval({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("--var NAME=VALUE"), std::string::npos);
    ProgramRun literal = eval({"--", "--help"});
    EXPECT_EQ(literal.out, "--help\n");
}

TEST_F(CliEval, BadArgumentsAreUsageErrors) {
    for (const auto& args : std::vector<std::vector<std::string>>{
             {}, {"--var", "novalue", "1"}, {"--html"}, {"--html", "/nonexistent/page.html", "1"}, {"a", "b"}}) {
        ProgramRun run = eval(args);
        EXPECT_EQ(run.exitCode, 2) << (args.empty() ? "" : args[0]);
        EXPECT_FALSE(run.err.empty());
    }
}

} // namespace
