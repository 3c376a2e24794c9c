#include "core/encoding.h"
#include "core/ini_store.h"
#include "core/options.h"
#include "support/gate_builder.h"
#include "support/operator_site.h"
#include "support/run_program.h"
#include "support/test_profile.h"

#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        out.push_back(text.substr(start, end - start));
    return out;
}

// zelnoria-cli send as a person runs it: standard input to type into, its output as it comes, and signals.
class CliProcess {
public:
    CliProcess(const std::filesystem::path& profile, const std::vector<std::string>& args, const std::string& home) {
        QProcessEnvironment environment = TestProgramEnvironment();
        environment.insert("APPDATA", QString::fromStdString(home));
        process_.setProcessEnvironment(environment);
        QStringList qargs = {"--profile", QString::fromStdString(profile.string()), "send"};
        for (const auto& a : args)
            qargs << QString::fromStdString(a);
        process_.start(ZEL_CLI_PATH, qargs);
        EXPECT_TRUE(process_.waitForStarted(10000));
    }
    ~CliProcess() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }

    // Reads the output until it holds the text; false when the program ended or 20 s passed first.
    bool waitFor(const std::string& part) {
        const auto deadline = Clock::now() + std::chrono::seconds(20);
        while (!contains(out_, part)) {
            if (Clock::now() > deadline || process_.state() == QProcess::NotRunning) return false;
            process_.waitForReadyRead(100);
            out_ += process_.readAllStandardOutput().toStdString();
        }
        return true;
    }
    void type(const std::string& utf8) { process_.write(utf8.data(), static_cast<qint64>(utf8.size())); }
    void closeInput() { process_.closeWriteChannel(); }
    void interrupt() { ::kill(static_cast<pid_t>(process_.processId()), SIGINT); }
    // The exit code, -1 when it did not end normally within the time.
    int finish(int timeoutMs = 20000) {
        if (!process_.waitForFinished(timeoutMs)) return -1;
        out_ += process_.readAllStandardOutput().toStdString();
        err_ += process_.readAllStandardError().toStdString();
        return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
    }
    const std::string& out() const { return out_; }
    const std::string& err() const { return err_; }

private:
    QProcess process_;
    std::string out_, err_;
};

class CliSendSiteTest : public ::testing::Test {
protected:
    TestProfile profile;
    OperatorSite site;
    TempDir home;

    void SetUp() override {
        ASSERT_TRUE(site.ImportGates("../../send/data/cli_gates.xml"));
        profile.Close();
        // The site is on the loopback: whatever proxy the environment names must not come between.
        TIniKeyStore store((profile.path() / "Zelnoria.ini").string());
        store.WriteString(OptKey::NetworkProxy, "Direct");
        store.Flush();
    }
};

TEST_F(CliSendSiteTest, CodeTypedOnStandardInputCompletesTheSendWithDeliveryCheck) {
    const std::string picture = (home / "code.png").string();
    CliProcess cli(profile.path(), {"--to", "Иван [+7 916 123-45-67]", "--text", "Привет", "--captcha-out", picture},
                   home.str());
    ASSERT_TRUE(cli.waitFor("captcha: " + picture + "\n")) << cli.out();
    // The picture as the gate cleaned it, ready before the program asks for the code.
    QImage image(QString::fromStdString(picture));
    EXPECT_EQ(image.size(), QSize(50, 30));
    cli.type(std::string(OperatorSite::CaptchaCode) + "\n");
    ASSERT_EQ(cli.finish(), 0) << cli.out() << cli.err();

    const std::vector<std::string> expected = {
        "stage 0 started: Инициализация",
        "stage 0 finished: Инициализация",
        "stage 1 started: Загрузка картинки с кодом",
        "stage 1 finished: Ожидание ввода кода",
        "captcha: " + picture,
        "stage 2 started: Отправка сообщения",
        "stage 2 finished: Отправка сообщения",
        "stage 3 started: Проверка статуса доставки",
        "stage 3 finished: Проверка статуса доставки",
        "stage 4 started: Завершение",
        "stage 4 finished: Сообщение отправлено и доставлено",
        "result: 1 Сообщение отправлено и доставлено",
    };
    EXPECT_EQ(lines(cli.out()), expected);
    // The first gate that serves the number; the record's number and text as the site received them.
    const auto sends = site.requests("/send");
    ASSERT_EQ(sends.size(), 1u);
    EXPECT_EQ(FormField(sends[0].body, "phone"), "79161234567");
    EXPECT_EQ(FormField(sends[0].body, "text"), fromUtf8("Привет"));
    EXPECT_EQ(FormField(sends[0].body, "code"), OperatorSite::CaptchaCode);
}

TEST_F(CliSendSiteTest, CodeOptionTranslitAndDefaultPictureInTheProfile) {
    std::filesystem::create_directories(profile.path() / "Translit");
    WriteTestFile((profile.path() / "Translit" / "lat.ttb").string(),
                  "[General]\nName=Latin\n[Table]\n%C0=A\n%E0=a\n%E1=b\n");
    CliProcess cli(profile.path(),
                   {"--to", "79161234567", "--text", "Аба", "--signature", "ба", "--translit", "latin", "--gate",
                    "CliForm", "--code", OperatorSite::CaptchaCode},
                   home.str());
    ASSERT_EQ(cli.finish(), 0) << cli.out() << cli.err();
    const std::string picture = (profile.path() / "captcha.png").string();
    EXPECT_TRUE(contains(cli.out(), "captcha: " + picture + "\n")) << cli.out();
    EXPECT_FALSE(QImage(QString::fromStdString(picture)).isNull());
    const auto sends = site.requests("/send");
    ASSERT_EQ(sends.size(), 1u);
    EXPECT_EQ(FormField(sends[0].body, "text"), "Aba\r\nba"); // the default delimiter "\n", all transliterated
}

TEST_F(CliSendSiteTest, WrongCodeFailsWithTheOperatorsText) {
    CliProcess cli(profile.path(), {"--to", "79161234567", "--text", "Hi", "--code", "0000"}, home.str());
    EXPECT_EQ(cli.finish(), 2) << cli.out() << cli.err();
    const auto out = lines(cli.out());
    ASSERT_GE(out.size(), 2u);
    // The refusal as the gate's "error" expression cut it out of the page.
    EXPECT_TRUE(contains(out[out.size() - 2], "stage 2 failed: Ошибка: ")) << cli.out();
    EXPECT_TRUE(contains(out[out.size() - 2], "Ошибка: неверный код")) << cli.out();
    EXPECT_TRUE(contains(out.back(), "result: 2 ")) << cli.out();
    EXPECT_TRUE(contains(out.back(), "Ошибка: неверный код")) << cli.out();
    EXPECT_FALSE(contains(cli.out(), "stage 3")) << cli.out();
}

TEST_F(CliSendSiteTest, PictureThatCannotBeWrittenFailsTheSend) {
    const std::string picture = (home / "missing" / "c.png").string();
    CliProcess cli(profile.path(), {"--to", "79161234567", "--text", "Hi", "--captcha-out", picture}, home.str());
    EXPECT_EQ(cli.finish(), 2) << cli.out() << cli.err();
    EXPECT_TRUE(contains(cli.out(), "\nresult: 2 Не удалось записать картинку в файл " + picture + "\n")) << cli.out();
    EXPECT_FALSE(contains(cli.out(), "captcha: ")) << cli.out();
    EXPECT_TRUE(site.requests("/send").empty());
}

TEST_F(CliSendSiteTest, NoCodeCancelsTheSendWhileItWaitsForOne) {
    for (const bool ctrlC : {false, true}) {
        SCOPED_TRACE(ctrlC);
        CliProcess cli(profile.path(),
                       {"--to", "79161234567", "--text", "Hi", "--captcha-out", (home / "c.png").string()}, home.str());
        ASSERT_TRUE(cli.waitFor("captcha: ")) << cli.out();
        cli.type("\n"); // an empty line is no code
        if (ctrlC) {
            cli.interrupt();
        } else {
            cli.closeInput();
        }
        EXPECT_EQ(cli.finish(), 3) << cli.out() << cli.err();
        EXPECT_TRUE(contains(cli.out(), "\nresult: 4 Отправка отменена\n")) << cli.out();
        EXPECT_EQ(contains(cli.err(), "no confirmation code"), !ctrlC) << cli.err();
    }
    EXPECT_TRUE(site.requests("/send").empty());
}

// Ctrl+C while a stage runs: a wait sees it at its next poll, a request that hangs is stopped; either way the
// result names the cancel, not the error the interrupted stage left behind.
TEST_F(CliSendSiteTest, CtrlCCancelsTheRunningStageAtOnce) {
    struct Case {
        const char* gate;
        const char* stage; // the line after which Ctrl+C comes
        const char* path;  // ... once this page has been asked for so often
        size_t requests;
        const char* result;
    };
    const std::vector<Case> cases = {
        // The first wait of the check, 30 s long.
        {"CliSlowCheck", "stage 3 started", "/status", 0, "result: 5 Сообщение отправлено, проверка доставки отменена"},
        // The wait after a "wait" answer, which would otherwise end as "not confirmed in time".
        {"CliRecheck", "stage 3 started", "/status", 1, "result: 5 Сообщение отправлено, проверка доставки отменена"},
        // The form page that never answers.
        {"CliSilent", "stage 0 started", "/silent", 1, "result: 4 Отправка отменена"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gate);
        CliProcess cli(profile.path(), {"--to", "79161234567", "--text", "Hi", "--gate", c.gate}, home.str());
        ASSERT_TRUE(cli.waitFor(c.stage)) << cli.out();
        for (int i = 0; i < 200 && site.requests(c.path).size() < c.requests; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ASSERT_EQ(site.requests(c.path).size(), c.requests);
        const auto interrupted = Clock::now();
        cli.interrupt();
        EXPECT_EQ(cli.finish(), 3) << cli.out() << cli.err();
        // Waits poll the cancel state every 100 ms; the gates' own waits and time-outs are far longer.
        EXPECT_LT(Clock::now() - interrupted, std::chrono::seconds(3));
        EXPECT_TRUE(contains(cli.out(), std::string("\n") + c.result + "\n")) << cli.out();
        EXPECT_FALSE(contains(cli.out(), std::string(c.stage).substr(0, 7) + " finished")) << cli.out();
    }
    // The checks' gates had sent their message before the cancel (the first one's post redirects to /done).
    EXPECT_EQ(site.requests("/send").size(), 1u);
    EXPECT_EQ(site.requests("/done").size(), 2u);
}

TEST_F(CliSendSiteTest, MmsUploadsTheAttachmentBeforeTheSend) {
    const std::string file = (home / "photo.png").string();
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::blue);
    ASSERT_TRUE(image.save(QString::fromStdString(file), "PNG"));
    CliProcess cli(profile.path(), {"--to", "79161234567", "--text", "Hi", "--mms", "--attach", file}, home.str());
    ASSERT_EQ(cli.finish(), 0) << cli.out() << cli.err();
    EXPECT_TRUE(contains(cli.out(), "result: 0 Сообщение отправлено. Проверка доставки не поддерживается или "
                                    "отключена.\n"))
        << cli.out();
    const auto uploads = site.requests("/upload");
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_TRUE(contains(uploads[0].body, "filename=\"photo.png\"")) << uploads[0].body.substr(0, 400);
    EXPECT_TRUE(contains(uploads[0].body, "Content-Type: image/png")) << uploads[0].body.substr(0, 400);
    EXPECT_TRUE(contains(uploads[0].body, fromUtf8("Без темы"))); // no subject given
    EXPECT_EQ(site.requests("/mms_send").size(), 1u);
}

} // namespace
