#include "core/encoding.h"
#include "send/send_disp.h"
#include "send/send_test_env.h"
#include "support/run_program.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// zelnoria-cli send over a profile of its own: the test writes the gates, closes the databases and runs the
// built program on the folder.
class CliSendTest : public ::testing::Test {
protected:
    TestProfile profile;
    TempDir home;

    void SetUp() override {
        TestGate sms;
        sms.name = "Sms";
        sms.gateClass = "SOAP"; // a class without a sender
        sms.ranges = {{"7916", "7916", "1.3.7"}};
        sms.info = {{"MaxSymbols", "10"}, {"MaxUnicodeSymbols", "5"}, {"SupportUnicode", "1"}};
        TestGate mms = sms;
        mms.name = "Mms";
        mms.type = "MMS";
        for (const TestGate& g : {sms, mms})
            ImportTestGate(g);
        profile.Close();
    }

    ProgramRun send(std::vector<std::string> args) {
        args.insert(args.begin(), {"--profile", profile.path().string(), "send"});
        return RunProgram(ZEL_CLI_PATH, args, {{"APPDATA", (home / "appdata").string()}}, 30000);
    }
};

using RefusalCases = std::vector<std::pair<std::vector<std::string>, std::string>>;

TEST_F(CliSendTest, RefusedSendsEndWithCode2AndTheirReasonBeforeAnyStage) {
    const RefusalCases usageErrors = {
        {{"--text", "hi"}, "--to is required"},
        {{"--to", "79161234567"}, "--text is required"},
        {{"--to", "79161234567", "--text"}, "--text needs a value"},
        {{"--to", "79161234567", "--text", "hi", "--subject", "s"}, "--subject and --attach need --mms"},
        {{"--to", "79161234567", "--text", "hi", "--colour", "red"}, "unknown argument '--colour'"},
        {{"--to", "79161234567", "--text", "hi", "--gate", "Mms"}, "the gate 'Mms' sends MMS: use --mms"},
    };
    // What the composer would not send: its reason, no usage text.
    const RefusalCases notSendable = {
        {{"--to", "79031234567", "--text", "hi"}, "Не найден оператор"},
        {{"--to", "Ivan", "--text", "hi"}, "Введите номер абонента"},
        {{"--to", "79161234567", "--text", "hello world"}, "Длина сообщения превышает допустимый размер"},
        {{"--to", "79161234567", "--text", "hi", "--translit", "Nope"}, "Нет таблицы транслитерации \"Nope\""},
        {{"--to", "79161234567", "--text", "hi", "--mms", "--attach", "/nonexistent/a.png"},
         "Не удалось прочитать файл /nonexistent/a.png"},
    };
    for (const RefusalCases* cases : {&usageErrors, &notSendable}) {
        for (const auto& [args, message] : *cases) {
            SCOPED_TRACE(message);
            ProgramRun run = send(args);
            ASSERT_TRUE(run.finished);
            EXPECT_EQ(run.exitCode, 2);
            EXPECT_TRUE(contains(run.err, message)) << run.err;
            EXPECT_EQ(contains(run.err, "usage: zelnoria-cli send"), cases == &usageErrors) << run.err;
            EXPECT_EQ(run.out, "");
        }
    }
}

TEST_F(CliSendTest, GateWithoutSenderReportsTheFailureAsResult) {
    ProgramRun run = send({"--to", "[+7 916 123-45-67]", "--text", "hi"});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.out, "result: 2 " + toUtf8(NoSenderErrorText("Sms")) + "\n");

    ProgramRun unknown = send({"--to", "79161234567", "--text", "hi", "--gate", "Gone"});
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_EQ(unknown.out, "result: 2 " + toUtf8(NoSenderErrorText("Gone")) + "\n");
}

} // namespace
