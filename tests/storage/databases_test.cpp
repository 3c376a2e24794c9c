#include "storage/databases.h"

#include "core/encoding.h"
#include "core/version.h"
#include "storage/schema.h"
#include "support/test_profile.h"

#include <gtest/gtest.h>

#include <QProcess>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::string R(const char* utf8) {
    return fromUtf8(utf8);
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}

// Output of the sqlite3 command-line tool (UTF-8, one line per row). Arguments are UTF-8.
std::string sqlite3Tool(const std::string& file, const std::string& sql) {
    QProcess tool;
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start("sqlite3", {QString::fromUtf8(file), QString::fromUtf8(sql)});
    if (!tool.waitForFinished(30000)) return "<sqlite3 did not finish>";
    return tool.readAll().toStdString();
}

// Names of a table's columns, comma-separated, through the schema's own listing.
std::string columns(const std::string& schema, const std::string& table) {
    auto rows = GlobalDatabase->OpenQuery("SELECT name FROM pragma_table_info('" + table + "', '" + schema + "')");
    std::string out;
    for (; !rows->Eof(); rows->Next())
        out += (out.empty() ? "" : ",") + rows->FieldAsText(0);
    return out;
}

std::int64_t count(const std::string& sql) {
    return GlobalDatabase->QueryInt64(sql);
}

// A version 1 main file: the current schema without History.DeliveryStatus and Stats. Version 0 writes
// no "dbversion" row.
void writeMainVersion1(const std::string& file, int version = 1, bool withStats = false) {
    TSQLiteDatabase db(file);
    db.Exec("CREATE TABLE Config (ParamName TEXT NOT NULL,ParamValue TEXT NOT NULL)");
    if (version > 0)
        db.Exec("INSERT INTO Config (ParamName,ParamValue) VALUES('dbversion', " + std::to_string(version) + ")");
    db.Exec("CREATE TABLE History (ID INTEGER PRIMARY KEY AUTOINCREMENT, DATETIME TIMESTAMP NOT NULL, FromPhone TEXT, "
            "GateName TEXT, Message TEXT, Phone TEXT, Signature TEXT, Subject TEXT, MultiMedia BLOB)");
    db.Exec("CREATE TABLE PhoneBook (ID INTEGER PRIMARY KEY AUTOINCREMENT, Name TEXT NOT NULL, Phone TEXT NOT NULL, "
            "ID_GROUP INTEGER, GateName TEXT, FromPhone TEXT, Signature TEXT, Translit BOOLEAN)");
    if (withStats) db.Exec("CREATE TABLE Stats (Date TIMESTAMP)");
    db.BindText(":Message", R("Привет из старой версии"));
    db.Exec("INSERT INTO History (DATETIME, GateName, Message, Phone) VALUES (1000, 'MTS', :Message, '79001234567')");
    db.BindText(":Name", R("Пётр"));
    db.Exec("INSERT INTO PhoneBook (Name, Phone) VALUES (:Name, '79007654321')");
}

// A version 1 gates file: GatePrefix without Tag.
void writeGatesVersion1(const std::string& file) {
    TSQLiteDatabase db(file);
    db.Exec("CREATE TABLE Config (ParamName TEXT NOT NULL,ParamValue TEXT NOT NULL)");
    db.Exec("INSERT INTO Config (ParamName,ParamValue) VALUES('dbversion',1 )");
    db.Exec("INSERT INTO Config (ParamName,ParamValue) VALUES('gatesversion','57')");
    db.Exec("CREATE TABLE Gate (Name TEXT NOT NULL, Class TEXT NOT NULL, Type TEXT NOT NULL, Caption TEXT NOT NULL, "
            "Version INTEGER NOT NULL, Disabled BOOLEAN DEFAULT 0,Priority INTEGER NOT NULL DEFAULT 10)");
    db.Exec("CREATE TABLE GatePrefix ( GateName TEXT NOT NULL, Format TEXT, PrefixStart TEXT, PrefixEnd TEXT)");
    db.Exec("INSERT INTO Gate (Name, Class, Type, Caption, Version) VALUES ('MTS', 'HTTP', 'SMS', 'MTS', 3)");
    db.Exec("INSERT INTO GatePrefix (GateName, PrefixStart, PrefixEnd) VALUES ('MTS', '7910', '7919')");
}

} // namespace

TEST(Databases, NewProfileHoldsBothFilesAtVersion2WithTheSeedRows) {
    TestProfile profile;
    EXPECT_EQ(GlobalDatabase->QueryText("SELECT ParamValue FROM Config WHERE ParamName='dbversion'"), "2");
    EXPECT_EQ(GlobalDatabase->QueryText("SELECT ParamValue FROM gates.Config WHERE ParamName='dbversion'"), "2");
    EXPECT_EQ(GlobalDatabase->QueryText("SELECT ParamValue FROM gates.Config WHERE ParamName='gatesversion'"), "0");
    EXPECT_EQ(OpenedGatesVersion(), 0);

    const std::vector<std::pair<const char*, const char*>> templates = {
        {"Опаздываю", "Опаздываю, буду в |"},
        {"Я на встрече", "Я на встрече"},
        {"Я занят", "Я занят"},
        {"Все отменяется", "Все отменяется"},
        {"Встретимся через", "Встретимся через |"},
        {"Перезвоните", "Перезвоните пожалуйста по тел. |"},
        {"Я тебя люблю", "Я тебя люблю :-*"},
        {"Поздравляю", "Поздравляю!"},
        {"Улыбнись", "Улыбнись :)"},
        {"Заходи на чай", "Заходи на чай"},
        {"Хлеба купи", "Хлеба купи"},
    };
    auto rows = GlobalDatabase->OpenQuery("SELECT Pos, Name, TemplateText FROM Template ORDER BY Pos");
    for (size_t i = 0; i < templates.size(); ++i, rows->Next()) {
        ASSERT_FALSE(rows->Eof());
        EXPECT_EQ(rows->FieldAsInt64(0), static_cast<std::int64_t>(i + 1));
        EXPECT_EQ(rows->FieldByNameAsText("Name"), R(templates[i].first));
        EXPECT_EQ(rows->FieldByNameAsText("TemplateText"), R(templates[i].second));
    }
    EXPECT_TRUE(rows->Eof());

    const std::vector<const char*> subjects = {"Без темы",   "С праздником!",    "Поздравляю!", "Привет!",
                                               "Как дела?",  "С Днем Рождения!", "Улыбнись :)", "Я тебя люблю!",
                                               "Где же ты?", "Заходи на чай!"};
    auto items = GlobalDatabase->OpenQuery("SELECT ItemClass, ItemText, LastUseTime FROM LastItems "
                                           "ORDER BY LastUseTime DESC");
    for (size_t i = 0; i < subjects.size(); ++i, items->Next()) {
        ASSERT_FALSE(items->Eof());
        EXPECT_EQ(items->FieldAsInt64(0), 1);
        EXPECT_EQ(items->FieldAsText(1), R(subjects[i]));
        EXPECT_EQ(items->FieldAsInt64(2), static_cast<std::int64_t>(9 - i));
    }
    EXPECT_TRUE(items->Eof());

    EXPECT_EQ(columns("main", "History"),
              "ID,DATETIME,FromPhone,GateName,Message,Phone,Signature,Subject,DeliveryStatus,MultiMedia");
    EXPECT_EQ(columns("gates", "GatePrefix"), "GateName,Format,PrefixStart,PrefixEnd,Tag");
    EXPECT_EQ(count("SELECT count(*) FROM sqlite_master WHERE type='index'"), 15);
    EXPECT_EQ(count("SELECT count(*) FROM gates.sqlite_master WHERE type='index'"), 11);
}

TEST(Databases, TheFilesHoldUtf8ThatTheSqlite3ToolReads) {
    TestProfile profile;
    profile.Close();
    EXPECT_EQ(sqlite3Tool(profile.mainFile(), "SELECT Name FROM Template WHERE Pos=1; "
                                              "SELECT ItemText FROM LastItems WHERE LastUseTime=4;"),
              "Опаздываю\nС Днем Рождения!\n");
    EXPECT_EQ(sqlite3Tool(profile.gatesFile(), "SELECT ParamName || '=' || ParamValue FROM Config ORDER BY 1;"),
              "dbversion=2\ngatesversion=0\n");
    EXPECT_EQ(sqlite3Tool(profile.mainFile(), "PRAGMA integrity_check;"), "ok\n");
}

TEST(Databases, SecondOpenWhileOpenDoesNothing) {
    TestProfile profile;
    TSQLiteDatabase* first = GlobalDatabase.get();
    TempDir other;
    EXPECT_TRUE(OpenDatabases(other.str()));
    EXPECT_EQ(GlobalDatabase.get(), first);
    EXPECT_TRUE(std::filesystem::is_empty(other.path()));
}

TEST(Databases, OpenByDataFolderUsesTheTwoFileNames) {
    TempDir dir;
    EXPECT_TRUE(OpenDatabases(dir.str()));
    CloseDatabases();
    EXPECT_TRUE(std::filesystem::exists(dir / "Zelnoria.db3"));
    EXPECT_TRUE(std::filesystem::exists(dir / "Gates.db3"));
}

TEST(Databases, FolderNamesWithCyrillicOrQuotesReachTheFileSystemIntact) {
    for (const char* name : {"Профиль", "my \"quoted\" 'profile'"}) {
        TempDir dir;
        const std::string utf8Folder = (dir / name).string();
        std::filesystem::create_directory(utf8Folder);
        const std::string folder = fromUtf8(utf8Folder) + "/";
        EXPECT_TRUE(OpenDatabases(folder + "Zelnoria.db3", folder + "Gates.db3")) << name;
        EXPECT_EQ(count("SELECT count(*) FROM Gate"), 0);
        CloseDatabases();
        EXPECT_EQ(sqlite3Tool(utf8Folder + "/Gates.db3", "SELECT ParamValue FROM Config WHERE ParamName='dbversion';"),
                  "2\n")
            << name;
    }
}

TEST(Databases, MainFileThatIsNotADatabaseRaisesAndIsKept) {
    TestProfile profile(false);
    const std::string junk = "This is a letter, not a database.\n" + std::string(3000, 'x');
    writeFile(profile.mainFile(), junk);
    try {
        OpenDatabases(profile.mainFile(), profile.gatesFile());
        FAIL() << "no exception";
    } catch (const ESQLiteException& e) {
        const std::string message = e.what();
        EXPECT_EQ(message.rfind("Error executing SQL.\rError [26]: File opened that is not a database file.\r", 0), 0u)
            << message;
    }
    profile.Close();
    EXPECT_EQ(readFile(profile.mainFile()), junk);
}

TEST(Databases, GatesFileThatIsNotADatabaseFailsTheAttachAndIsKept) {
    TestProfile profile(false);
    const std::string junk(5000, 'g');
    writeFile(profile.gatesFile(), junk);
    try {
        OpenDatabases(profile.mainFile(), profile.gatesFile());
        FAIL() << "no exception";
    } catch (const ESQLiteException& e) {
        EXPECT_NE(std::string(e.what()).find("File opened that is not a database file"), std::string::npos) << e.what();
    }
    // The main file was opened and made before the attach.
    EXPECT_EQ(count("SELECT count(*) FROM Template"), 11);
    profile.Close();
    EXPECT_EQ(readFile(profile.gatesFile()), junk);
}

TEST(Databases, FileInAMissingFolderRaisesTheOpenMessage) {
    TempDir dir;
    const std::string main = (dir / "none" / "Zelnoria.db3").string();
    try {
        OpenDatabases(main, (dir / "none" / "Gates.db3").string());
        FAIL() << "no exception";
    } catch (const ESQLiteException& e) {
        EXPECT_EQ(std::string(e.what()), "Failed to open database \"" + main + "\" : unable to open database file");
    }
    EXPECT_FALSE(GlobalDatabase);
    EXPECT_EQ(
        []() -> std::string {
            try {
                GlobalDatabase->Exec("SELECT 1");
            } catch (const ESQLiteException& e) {
                return e.what();
            }
            return "";
        }(),
        "Database is not open");
}

TEST(Databases, DatabaseWithoutConfigTableRaisesFromTheVersionRead) {
    TestProfile profile(false);
    TSQLiteDatabase(profile.mainFile()).Exec("CREATE TABLE Other (a)");
    try {
        profile.Open();
        FAIL() << "no exception";
    } catch (const ESQLiteException& e) {
        EXPECT_NE(std::string(e.what()).find("no such table: Config"), std::string::npos) << e.what();
    }
}

TEST(Databases, EmptyFileLeftByAnEarlierStartGetsItsSchema) {
    TestProfile profile(false);
    writeFile(profile.mainFile(), "");
    writeFile(profile.gatesFile(), "");
    profile.Open();
    EXPECT_EQ(count("SELECT count(*) FROM Template"), 11);
    EXPECT_EQ(GlobalDatabase->QueryText("SELECT ParamValue FROM gates.Config WHERE ParamName='dbversion'"), "2");
}

TEST(Databases, Version1FilesAreUpgradedAndKeepTheirRows) {
    TestProfile profile(false);
    writeMainVersion1(profile.mainFile());
    writeGatesVersion1(profile.gatesFile());
    profile.Open();

    EXPECT_EQ(GlobalDatabase->QueryText("SELECT ParamValue FROM Config WHERE ParamName='dbversion'"), "2");
    EXPECT_EQ(GlobalDatabase->QueryText("SELECT ParamValue FROM gates.Config WHERE ParamName='dbversion'"), "2");
    auto history = GlobalDatabase->OpenQuery("SELECT Message, Phone, DeliveryStatus FROM History");
    ASSERT_FALSE(history->Eof());
    EXPECT_EQ(history->FieldAsText(0), R("Привет из старой версии"));
    EXPECT_EQ(history->FieldAsText(1), "79001234567");
    EXPECT_EQ(history->FieldAsInt64(2), 0);
    EXPECT_FALSE(history->FieldIsNull(2));
    history.reset();
    EXPECT_EQ(GlobalDatabase->QueryText("SELECT Name FROM PhoneBook"), R("Пётр"));
    EXPECT_EQ(columns("main", "Stats"), "Date,GateName,SendCount,SendError,Posted");
    EXPECT_EQ(count("SELECT count(*) FROM sqlite_master WHERE name IN ('IDX_STATS_DATE', 'IDX_STATS_POSTED')"), 2);
    EXPECT_EQ(GlobalDatabase->QueryText("SELECT PrefixStart || '-' || PrefixEnd || ':' || Tag FROM GatePrefix"),
              "7910-7919:0");
    EXPECT_EQ(GlobalVersion.GatesVersion, 57);
    EXPECT_EQ(OpenedGatesVersion(), 57);

    // Opening again changes nothing.
    profile.Close();
    const std::string main = readFile(profile.mainFile());
    const std::string gates = readFile(profile.gatesFile());
    profile.Open();
    profile.Close();
    EXPECT_EQ(readFile(profile.mainFile()), main);
    EXPECT_EQ(readFile(profile.gatesFile()), gates);
}

TEST(Databases, VersionAboveCurrentTakesNoStepAndIsWrittenBackAs2) {
    TestProfile profile(false);
    writeMainVersion1(profile.mainFile(), 3);
    profile.Open();
    EXPECT_EQ(GlobalDatabase->QueryText("SELECT ParamValue FROM Config WHERE ParamName='dbversion'"), "2");
    EXPECT_EQ(columns("main", "History").find("DeliveryStatus"), std::string::npos);
}

TEST(Databases, FileWithoutVersionRowTakesTheVersion2Step) {
    TestProfile profile(false);
    writeMainVersion1(profile.mainFile(), 0);
    profile.Open();
    EXPECT_EQ(count("SELECT count(*) FROM History WHERE DeliveryStatus = 0"), 1);
    EXPECT_EQ(columns("main", "Stats"), "Date,GateName,SendCount,SendError,Posted");
}

TEST(Databases, FailingSchemaCreationLeavesNothingBehind) {
    TempDir dir;
    TSQLiteDatabase db((dir / "main.db3").string());
    // A table that is there already makes a late creation step fail.
    db.Exec("CREATE TABLE LastItems (x)");
    CreateMainSchema(db);
    EXPECT_FALSE(db.InTransaction());
    EXPECT_EQ(db.QueryInt64("SELECT count(*) FROM sqlite_master"), 1);
}

TEST(Databases, FailingUpgradeRollsBackAndIsTriedAgainAtTheNextStart) {
    TestProfile profile(false);
    // A Stats table that is already there makes the version 2 step fail after its ALTER TABLE.
    writeMainVersion1(profile.mainFile(), 1, true);
    EXPECT_TRUE(OpenDatabases(profile.mainFile(), profile.gatesFile()));
    EXPECT_FALSE(GlobalDatabase->InTransaction());
    EXPECT_EQ(GlobalDatabase->QueryText("SELECT ParamValue FROM Config WHERE ParamName='dbversion'"), "1");
    EXPECT_EQ(columns("main", "History").find("DeliveryStatus"), std::string::npos);
    EXPECT_EQ(GlobalDatabase->QueryText("SELECT Message FROM History"), R("Привет из старой версии"));
    // The gates file was still made.
    EXPECT_EQ(count("SELECT count(*) FROM gates.Config"), 2);

    GlobalDatabase->Exec("DROP TABLE Stats");
    profile.Close();
    profile.Open();
    EXPECT_EQ(GlobalDatabase->QueryText("SELECT ParamValue FROM Config WHERE ParamName='dbversion'"), "2");
    EXPECT_EQ(count("SELECT count(*) FROM History WHERE DeliveryStatus = 0"), 1);
}

TEST(Databases, UnprefixedGateTablesReachTheAttachedFile) {
    TestProfile profile;
    GlobalDatabase->Exec(
        "INSERT INTO Gate (Name, Class, Type, Caption, Version) VALUES ('MTS', 'HTTP', 'SMS', 'M', 1)");
    GlobalDatabase->Exec("INSERT INTO GatePrefix (GateName, PrefixStart, PrefixEnd) VALUES ('MTS', '7910', '7919')");
    EXPECT_EQ(count("SELECT count(*) FROM gates.Gate"), 1);
    EXPECT_EQ(count("SELECT Priority FROM Gate WHERE Name = 'MTS'"), 10);
    // The REFERENCES clause is not enforced: a deleted gate leaves its prefixes.
    GlobalDatabase->Exec("DELETE FROM Gate WHERE Name = 'MTS'");
    EXPECT_EQ(count("SELECT count(*) FROM GatePrefix"), 1);
}

TEST(Databases, UpperIsRegisteredOnTheProgramConnection) {
    TestProfile profile;
    GlobalDatabase->BindText(":Name", R("опаздываю"));
    EXPECT_EQ(count("SELECT Pos FROM Template WHERE upper(Name) = upper(:Name)"), 1);
}

TEST(Databases, CloseDetachesAndClosesAndAllowsOpeningAgain) {
    TestProfile profile;
    GlobalDatabase->Exec("INSERT INTO Gate (Name, Class, Type, Caption, Version) VALUES ('A', 'HTTP', 'SMS', 'A', 1)");
    GlobalDatabase->BeginTransaction();
    GlobalDatabase->Exec("INSERT INTO Gate (Name, Class, Type, Caption, Version) VALUES ('B', 'HTTP', 'SMS', 'B', 1)");
    CloseDatabases();
    EXPECT_FALSE(GlobalDatabase);
    CloseDatabases();
    profile.Open();
    EXPECT_EQ(GlobalDatabase->QueryText("SELECT group_concat(Name) FROM Gate"), "A");
}
