#include "core/encoding.h"
#include "core/paths.h"
#include "storage/sqlite.h"
#include "support/gate_builder.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

std::string dataFile(const std::string& name) {
    return (fs::path(ZEL_TEST_DATA_DIR) / "maintenance" / "data" / name).string();
}

TestGate smallGate(const std::string& name, const std::string& type, int priority, const std::string& start) {
    TestGate g;
    g.name = name;
    g.type = type;
    g.priority = priority;
    g.ranges = {{start, "", "", 0}};
    return g;
}

// The gate import as the program's start-up and zelnoria-cli run it, each in its own profile folder.
class GateImportProcess : public ::testing::Test {
protected:
    TempDir tmp_;
    fs::path profile_ = tmp_ / "profile";

    std::map<std::string, std::string> env() {
        return {{"APPDATA", (tmp_ / "appdata").string()},
                {"XDG_DATA_HOME", (tmp_ / "data-home").string()},
                {"ZELNORIA_QUIT_AFTER_SHOWN_MS", "0"}};
    }
    ProgramRun gui(const std::vector<std::string>& switches) {
        std::vector<std::string> args = {"-p" + profile_.string()};
        args.insert(args.end(), switches.begin(), switches.end());
        return RunProgram(ZEL_GUI_PATH, args, env());
    }
    ProgramRun cli(const std::vector<std::string>& command) {
        std::vector<std::string> args = {"--profile", profile_.string()};
        args.insert(args.end(), command.begin(), command.end());
        return RunProgram(ZEL_CLI_PATH, args, env());
    }
    // Gate names in the profile's gates file, ordered, joined by ",".
    std::string storedGates() {
        TSQLiteDatabase db(PathText(profile_ / "Gates.db3"));
        return db.QueryText("SELECT group_concat(Name) FROM (SELECT Name FROM Gate ORDER BY Name)");
    }
    std::string gatesVersion() {
        TSQLiteDatabase db(PathText(profile_ / "Gates.db3"));
        return db.QueryText("SELECT ParamValue FROM Config WHERE ParamName='gatesversion'");
    }
    std::string gzipped(const std::string& name, const std::string& xml) {
        const fs::path plain = tmp_ / name;
        WriteTestFile(plain.string(), xml);
        EXPECT_EQ(std::system(("gzip -f '" + plain.string() + "'").c_str()), 0);
        return plain.string() + ".gz";
    }
};

TEST_F(GateImportProcess, StartupImportsTheSwitchesAndImportGateXmlAtEveryStart) {
    fs::create_directories(profile_);
    WriteTestFile((profile_ / "ImportGate.xml").string(), GateElementXml(smallGate("FromDataFolder", "SMS", 1, "7")));
    const std::string set = gzipped("set with blank.xml", GateSetXml("12", {smallGate("Z1", "SMS", 1, "7")}));

    ProgramRun run = gui({"-IG" + dataFile("gate_cp1251.xml"), "-il\"" + set + "\"", "ignored"});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_FALSE(contains(run.err, "message box")) << run.err;
    EXPECT_EQ(storedGates(), "FromDataFolder,TestOp,Z1");
    EXPECT_EQ(gatesVersion(), "12");
    EXPECT_TRUE(fs::exists(profile_ / "ImportGate.xml"));

    // The file stays and comes in again: a changed gate of the same name replaces the stored one.
    WriteTestFile((profile_ / "ImportGate.xml").string(), GateElementXml(smallGate("FromDataFolder", "MMS", 1, "7")));
    ASSERT_TRUE(gui({}).finished);
    TSQLiteDatabase db(PathText(profile_ / "Gates.db3"));
    EXPECT_EQ(db.QueryText("SELECT Type FROM Gate WHERE Name='FromDataFolder'"), "MMS");
}

TEST_F(GateImportProcess, BadGateFilesAreShownAndStartupGoesOn) {
    fs::create_directories(profile_);
    fs::copy_file(dataFile("no_prefixlist.xml"), profile_ / "ImportGate.xml");
    ProgramRun run = gui({"-il" + dataFile("not_xml.xml"), "-ig" + dataFile("unknown_encoding.xml"),
                          "-ig" + dataFile("single_gate.xml")});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(contains(run.err, "message box [Zelnoria]: Ошибка чтения документа XML")) << run.err;
    EXPECT_TRUE(contains(run.err, "message box [Zelnoria]: Неизвестная кодировка \"x-martian-7\"")) << run.err;
    EXPECT_TRUE(contains(run.err, "message box [Zelnoria]: В описании шлюза \"TestOp\" нет раздела \"prefixlist\""))
        << run.err;
    EXPECT_TRUE(contains(run.err, "main window shown")) << run.err;
    // The good file between the bad ones came in; the broken ImportGate.xml, read last, changed nothing.
    EXPECT_EQ(storedGates(), "TestOp");
    TSQLiteDatabase db(PathText(profile_ / "Gates.db3"));
    EXPECT_EQ(db.QueryInt64("SELECT count(*) FROM GatePrefix"), 3);
}

TEST_F(GateImportProcess, CliImportsGatesAndListsThemBestFirst) {
    const std::string set =
        gzipped("set.xml", GateSetXml("30", {smallGate("Sms10", "SMS", 10, "7916"), smallGate("Mms15", "MMS", 15, "79"),
                                             smallGate("Sms5", "SMS", 5, "7")}));
    ProgramRun imported = cli({"import-gates", set});
    EXPECT_EQ(imported.exitCode, 0) << imported.err;
    EXPECT_EQ(gatesVersion(), "30");
    ProgramRun single = cli({"import-gate", dataFile("gate_koi8r.xml")});
    EXPECT_EQ(single.exitCode, 0) << single.err;

    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::string out;
    };
    const std::vector<Case> cases = {
        {{"gates", "+7 (916) 123-45-67"}, 0, "TestOp\nMms15\nSms10\nSms5\n"},
        {{"gates", "79161234567", "--kind", "sms"}, 0, "TestOp\nSms10\nSms5\n"},
        {{"gates", "--kind", "mms", "79031234567"}, 0, "Mms15\n"},
        {{"gates", "79031234567", "--kind", "any"}, 0, "TestOp\nMms15\nSms5\n"},
        {{"gates", "88001234567"}, 1, ""},
        {{"gates", "7916", "--kind", "fax"}, 2, ""},
        {{"gates"}, 2, ""},
    };
    for (const auto& c : cases) {
        ProgramRun run = cli(c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.args.back() << run.err;
        EXPECT_EQ(run.out, c.out) << c.args.back();
    }
}

TEST_F(GateImportProcess, CliReportsBadFilesAndChangesNothing) {
    ASSERT_EQ(cli({"import-gate", dataFile("single_gate.xml")}).exitCode, 0);
    const std::string damaged = (tmp_ / "damaged.xml.gz").string();
    WriteTestFile(damaged, std::string("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03garbage-garbage", 25));
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const std::vector<Case> cases = {
        {{"import-gates", damaged}, "Повреждён архив gzip"},
        {{"import-gate", dataFile("no_prefixlist.xml")}, "нет раздела \"prefixlist\""},
        {{"import-gate", dataFile("not_xml.xml")}, "Ошибка чтения документа XML"},
        {{"import-gates", (tmp_ / "missing.xml").string()}, "Не удалось открыть файл шлюзов"},
        {{"import-gate"}, "usage: import-gate FILE"},
    };
    for (const auto& c : cases) {
        ProgramRun run = cli(c.args);
        EXPECT_NE(run.exitCode, 0) << c.args.back();
        EXPECT_TRUE(contains(run.err, c.message)) << run.err;
    }
    EXPECT_EQ(storedGates(), "TestOp");
}

} // namespace
