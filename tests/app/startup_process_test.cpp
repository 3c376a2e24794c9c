#include "core/version.h"
#include "support/file_bytes.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>

#include <gtest/gtest.h>

#include <fstream>

namespace fs = std::filesystem;

namespace {

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Every run gets its own application-data and key folders, so nothing reaches the real home.
class StartupProcess : public ::testing::Test {
protected:
    std::map<std::string, std::string> env(std::map<std::string, std::string> extra = {}) {
        extra.emplace("APPDATA", (tmp_ / "appdata").string());
        extra.emplace("XDG_DATA_HOME", (tmp_ / "data-home").string());
        return extra;
    }
    std::map<std::string, std::string> quitWhenShown() { return env({{"ZELNORIA_QUIT_AFTER_SHOWN_MS", "0"}}); }

    TempDir tmp_;
};

const std::string kShown = "main window shown";

} // namespace

TEST_F(StartupProcess, DataFolderThatCannotBeCreatedShowsTheBoxAndEndsWithCode1) {
    std::ofstream(tmp_ / "file") << "x";
    ProgramRun run = RunProgram(ZEL_GUI_PATH, {},
                                env({{"APPDATA", (tmp_ / "file").string()}, {"ZELNORIA_QUIT_AFTER_SHOWN_MS", "0"}}));
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(contains(run.err, "message box [Ошибка]: Невозможно инициализировать настройки")) << run.err;
    EXPECT_FALSE(contains(run.err, kShown));
}

TEST_F(StartupProcess, NewProfileGetsBothDatabasesAndItsSettingsFiles) {
    const fs::path profile = tmp_ / "new profile";
    ProgramRun run = RunProgram(ZEL_GUI_PATH, {"-p" + profile.string()}, quitWhenShown());
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(contains(run.err, kShown)) << run.err;
    EXPECT_FALSE(contains(run.err, "message box")) << run.err;
    for (const char* name : {"Zelnoria.db3", "Gates.db3", "Zelnoria.ini", "Placemnt.ini"})
        EXPECT_TRUE(fs::exists(profile / name)) << name;
    EXPECT_TRUE(contains(ReadFileBytes(profile / "Placemnt.ini"), "[SMSFrm]\n"));
}

TEST_F(StartupProcess, MainDatabaseThatIsNoDatabaseIsReportedKeptAndTheWindowOpens) {
    const fs::path profile = tmp_ / "profile";
    fs::create_directories(profile);
    const std::string junk(4096, 'z');
    std::ofstream(profile / "Zelnoria.db3", std::ios::binary) << junk;
    ProgramRun run = RunProgram(ZEL_GUI_PATH, {"-p" + profile.string()}, quitWhenShown());
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(contains(run.err, "message box [Ошибка]: ")) << run.err;
    EXPECT_TRUE(contains(run.err, "not a database")) << run.err;
    EXPECT_TRUE(contains(run.err, kShown)) << run.err;
    EXPECT_EQ(ReadFileBytes(profile / "Zelnoria.db3"), junk);
}

TEST_F(StartupProcess, ProfileSwitchThatCannotBeCreatedIsReportedAndTheWindowOpens) {
    std::ofstream(tmp_ / "file") << "x";
    ProgramRun run = RunProgram(ZEL_GUI_PATH, {"-p" + (tmp_ / "file" / "sub").string()}, quitWhenShown());
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(contains(run.err, "message box [Ошибка]: ")) << run.err;
    EXPECT_TRUE(contains(run.err, kShown)) << run.err;
}

TEST_F(StartupProcess, SecondCopyOnTheSameProfileEndsWithCode0UnlessOneInstanceIsOff) {
    const fs::path profile = tmp_ / "profile";
    QProcess first;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const auto& [k, v] : env({{"ZELNORIA_QUIT_AFTER_SHOWN_MS", "20000"}, {"QT_QPA_PLATFORM", "offscreen"}}))
        environment.insert(QString::fromStdString(k), QString::fromStdString(v));
    first.setProcessEnvironment(environment);
    first.start(ZEL_GUI_PATH, {QString::fromStdString("-p" + profile.string())});
    ASSERT_TRUE(first.waitForStarted(10000));
    // The settings file is written once the first copy holds the profile.
    for (int i = 0; i < 200 && !fs::exists(profile / "Zelnoria.ini"); ++i)
        QThread::msleep(50);
    ASSERT_TRUE(fs::exists(profile / "Zelnoria.ini"));

    ProgramRun second = RunProgram(ZEL_GUI_PATH, {"-p" + profile.string()}, quitWhenShown());
    EXPECT_TRUE(second.finished);
    EXPECT_EQ(second.exitCode, 0);
    EXPECT_FALSE(contains(second.err, kShown)) << second.err;
    EXPECT_EQ(first.state(), QProcess::Running);

    std::ofstream(profile / "Zelnoria.ini", std::ios::app) << "[Interface]\nOneInstance=FALSE\n";
    ProgramRun third = RunProgram(ZEL_GUI_PATH, {"-p" + profile.string()}, quitWhenShown());
    EXPECT_EQ(third.exitCode, 0);
    EXPECT_TRUE(contains(third.err, kShown)) << third.err;

    first.kill();
    first.waitForFinished(5000);
}

TEST_F(StartupProcess, CliVersionAndHelpLeaveTheProfileAlone) {
    std::ofstream(tmp_ / "file") << "x";
    const auto broken = env({{"APPDATA", (tmp_ / "file").string()}});
    ReadVersion();
    ProgramRun version = RunProgram(ZEL_CLI_PATH, {"--version"}, broken);
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, "zelnoria-cli " + GlobalVersion.VersionText + "\n");
    ProgramRun help = RunProgram(ZEL_CLI_PATH, {"--help"}, broken);
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(contains(help.out, "--profile DIR")) << help.out;
    EXPECT_TRUE(contains(help.out, "profile")) << help.out;
}

TEST_F(StartupProcess, CliOpensTheProfileNamedRelativeToTheFolderItStartsIn) {
    fs::create_directories(tmp_ / "work");
    for (const char* option : {"--profile", "-p"}) {
        ProgramRun run = RunProgram(ZEL_CLI_PATH, {option, "rel " + std::string(option), "profile"}, env(), 30000,
                                    (tmp_ / "work").string());
        EXPECT_EQ(run.exitCode, 0) << run.err;
        const fs::path profile = tmp_ / "work" / ("rel " + std::string(option));
        EXPECT_TRUE(contains(run.out, "data folder: " + profile.string() + "/\n")) << run.out;
        EXPECT_TRUE(fs::exists(profile / "Zelnoria.db3"));
        EXPECT_TRUE(fs::exists(profile / "Gates.db3"));
    }
}

TEST_F(StartupProcess, CliReportsAProfileThatCannotBeOpened) {
    std::ofstream(tmp_ / "file") << "x";
    ProgramRun missing = RunProgram(ZEL_CLI_PATH, {"--profile"}, env());
    EXPECT_EQ(missing.exitCode, 2);
    ProgramRun run = RunProgram(ZEL_CLI_PATH, {"-p", (tmp_ / "file" / "sub").string(), "profile"}, env());
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(contains(run.err, "zelnoria-cli: cannot create folder")) << run.err;
}
