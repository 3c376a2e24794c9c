#include "maintenance/gate_import.h"

#include "core/encoding.h"
#include "core/gzip.h"
#include "core/paths.h"
#include "core/stream.h"
#include "core/version.h"
#include "core/xml_document.h"
#include "storage/databases.h"
#include "support/gate_builder.h"
#include "support/test_profile.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

std::string R(const char* utf8) {
    return fromUtf8(utf8);
}

std::string dataFile(const std::string& name) {
    return PathText(std::string(ZEL_TEST_DATA_DIR) + "/maintenance/data/" + name);
}

std::string readBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Gathers what the import reports, instead of writing it to standard error.
class CollectedErrors {
public:
    CollectedErrors() {
        previous_ = SetImportErrorSink([this](const std::string& m) { messages.push_back(m); });
    }
    ~CollectedErrors() { SetImportErrorSink(previous_); }
    std::vector<std::string> messages;

private:
    TImportErrorSink previous_;
};

class GateImportTest : public ::testing::Test {
protected:
    TestProfile profile;
    CollectedErrors errors;

    std::string text(const std::string& sql) { return GlobalDatabase->QueryText(sql); }
    int64_t number(const std::string& sql) { return GlobalDatabase->QueryInt64(sql); }
    // Every row of the gates tables, in a fixed order: what "nothing changed" compares.
    std::string gatesSnapshot() {
        return text("SELECT group_concat(r, ';') FROM (SELECT Name||','||Class||','||Type||','||Caption||','||Version||"
                    "','||Disabled||','||Priority AS r FROM Gate ORDER BY Name)") +
               "#" +
               text("SELECT group_concat(r, ';') FROM (SELECT GateName||','||PrefixStart||','||PrefixEnd||','||"
                    "Format||','||Tag AS r FROM GatePrefix ORDER BY 1)") +
               "#" +
               text("SELECT group_concat(r, ';') FROM (SELECT GateName||','||ParamName||','||ParamClass||','||"
                    "ParamValue AS r FROM GateParam ORDER BY 1)") +
               "#" + text("SELECT ParamValue FROM gates.Config WHERE ParamName='gatesversion'");
    }
    std::string tempFile(const std::string& name, const std::string& bytes) {
        const std::filesystem::path p = profile.path() / name;
        WriteTestFile(p.string(), bytes);
        return PathText(p);
    }
    static TestGate gate(const std::string& name, int version, int priority = 10) {
        TestGate g;
        g.name = name;
        g.version = version;
        g.priority = priority;
        g.ranges = {{"7916", "", "", 0}};
        g.info = {{"MaxSymbols", "160"}};
        g.classProps = {{"URL", "http://127.0.0.1/" + name}};
        return g;
    }
    bool importSet(const std::string& version, const std::vector<TestGate>& gates, bool skipVersionTest) {
        TMemoryStream stream(GateSetXml(version, gates));
        return ImportGatesStream(stream, skipVersionTest);
    }
};

TEST(CompactScript, ShrinksBlanksAndDropsTabsOutsideQuotedStrings) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"a\tb   c  'x  \t y' d", "ab c 'x  \t y' d"},
        {"  lead", " lead"},
        {"line\r\n    next", "line\r\n next"},
        {"'open  quote", "'open  quote"},
        {"'a' 'b'  c", "'a' 'b' c"},
        {"x \t y", "x  y"}, // the blank after the tab follows a tab, not a blank
        {"", ""},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(CompactScript(in), out) << in;
}

TEST_F(GateImportTest, SingleGateFileBecomesGateRangeAndParamRows) {
    ASSERT_TRUE(ImportGateFile(dataFile("single_gate.xml"), true));
    EXPECT_TRUE(errors.messages.empty());
    EXPECT_EQ(text("SELECT Name||'|'||Caption||'|'||Class||'|'||Type||'|'||Version||'|'||Priority||'|'||Disabled "
                   "FROM Gate"),
              "TestOp|" + R("Тестовый шлюз") + "|HTTP|SMS|3|20|0");
    EXPECT_EQ(text("SELECT group_concat(PrefixStart||'-'||PrefixEnd||'/'||Format||'/'||Tag, ' ') FROM GatePrefix"),
              "7916-7916/1.3.7/0 7900000-7909999/1.3.7/2 380-380/3.2.7/0");
    EXPECT_EQ(text("SELECT group_concat(ParamName||'='||ParamValue, '|') FROM GateParam WHERE ParamClass=0"),
              "MaxSymbols=160|SupportUnicode=1|Description=" + R("Шлюз для проверки"));
    EXPECT_EQ(text("SELECT ParamValue FROM GateParam WHERE ParamClass=1 AND ParamName='PostData'"),
              "'text=' +Message.Text + '&to=  ' + Phone");
    EXPECT_EQ(text("SELECT ParamValue FROM gates.Config WHERE ParamName='gatesversion'"), "0"); // not a set
}

TEST_F(GateImportTest, DocumentsAreReadInTheEncodingTheyName) {
    for (const char* file : {"single_gate.xml", "gate_cp1251.xml", "gate_koi8r.xml", "gate_utf16.xml"}) {
        GlobalDatabase->Exec("DELETE FROM Gate");
        ASSERT_TRUE(ImportGateFile(dataFile(file), true)) << file;
        EXPECT_EQ(text("SELECT Caption FROM Gate WHERE Name='TestOp'"), R("Тестовый шлюз")) << file;
        EXPECT_EQ(text("SELECT ParamValue FROM GateParam WHERE ParamName='Description'"), R("Шлюз для проверки"))
            << file;
    }
    EXPECT_EQ(XmlDeclaredEncoding(readBytes(dataFile("gate_koi8r.xml"))), "KOI8-R");
}

TEST_F(GateImportTest, ReimportReplacesRangesAndParamsButKeepsDisabledAndUserValues) {
    ASSERT_TRUE(ImportGateFile(dataFile("single_gate.xml"), true));
    GlobalDatabase->Exec("UPDATE Gate SET Disabled=1");
    GlobalDatabase->Exec("INSERT INTO GateParam (GateName,ParamName,ParamClass,ParamValue) VALUES "
                         "('TestOp','DontCheckDelivery',2,'True')");
    GlobalDatabase->Exec("INSERT INTO GatePrefix (GateName,PrefixStart,PrefixEnd) VALUES ('TestOp','999','999')");
    GlobalDatabase->Exec("INSERT INTO GateParam (GateName,ParamName,ParamClass,ParamValue) VALUES "
                         "('TestOp','Stale',1,'x')");

    ASSERT_TRUE(ImportGateFile(dataFile("single_gate.xml"), true));
    EXPECT_EQ(number("SELECT Disabled FROM Gate WHERE Name='TestOp'"), 1);
    EXPECT_EQ(number("SELECT count(*) FROM GatePrefix"), 3);
    EXPECT_EQ(number("SELECT count(*) FROM GateParam WHERE ParamName='Stale'"), 0);
    EXPECT_EQ(text("SELECT ParamValue FROM GateParam WHERE ParamClass=2"), "True");
    EXPECT_EQ(number("SELECT count(*) FROM Gate"), 1);
}

TEST_F(GateImportTest, VersionTestSkipsGatesThatAreNotNewer) {
    ASSERT_TRUE(importSet("14", {gate("A", 5), gate("B", 5)}, true));
    const std::string before = gatesSnapshot();

    // As old as the stored ones: nothing changes but the recorded set version.
    TestGate changed = gate("A", 5);
    changed.ranges = {{"380", "", "", 0}};
    ASSERT_TRUE(importSet("15", {changed, gate("B", 4)}, false));
    std::string after = gatesSnapshot();
    EXPECT_EQ(after.substr(0, after.rfind('#')), before.substr(0, before.rfind('#')));
    EXPECT_EQ(text("SELECT ParamValue FROM gates.Config WHERE ParamName='gatesversion'"), "15");
    EXPECT_EQ(GlobalVersion.GatesVersion, 15);

    // Newer: replaced. A new gate needs a version above 0.
    changed.version = 6;
    ASSERT_TRUE(importSet("16", {changed, gate("New0", 0), gate("New1", 1)}, false));
    EXPECT_EQ(text("SELECT group_concat(PrefixStart) FROM GatePrefix WHERE GateName='A'"), "380");
    EXPECT_EQ(text("SELECT group_concat(Name) FROM (SELECT Name FROM Gate ORDER BY Name)"), "A,B,New1");
}

TEST_F(GateImportTest, GateWithoutVersionIsSkippedUnderTheVersionTest) {
    TMemoryStream stream("<gate><name>NoVersion</name><prefixlist/><info/><classprops/></gate>");
    ASSERT_TRUE(ImportGateStream(stream, false));
    EXPECT_EQ(number("SELECT count(*) FROM Gate"), 0);
    ASSERT_TRUE(ImportGateStream(stream, true));
    EXPECT_EQ(text("SELECT Version||'|'||Priority FROM Gate WHERE Name='NoVersion'"), "|-1");
}

TEST_F(GateImportTest, DeleteWithReplacementRenamesHistoryAndContacts) {
    ASSERT_TRUE(importSet("1", {gate("Old", 1), gate("Keep", 1)}, true));
    TSQLiteDatabase& db = *GlobalDatabase;
    db.Exec("INSERT INTO GateParam (GateName,ParamName,ParamClass,ParamValue) VALUES ('Old','CaptchaScale',2,'150')");
    db.Exec("INSERT INTO History (DateTime,GateName,Message,Phone) VALUES (1,'Old','hi','79161234567'),"
            "(2,'Keep','yo','79161234567')");
    db.Exec("INSERT INTO PhoneBook (Name,Phone,GateName) VALUES ('Ann','79161234567','Old'),('Bob','7916','Keep')");

    TMemoryStream stream("<gates version=\"2\"><gate action=\"DELETE\" replacegate=\"New\"><name>Old</name></gate>"
                         "</gates>");
    ASSERT_TRUE(ImportGatesStream(stream, false));
    EXPECT_EQ(number("SELECT count(*) FROM Gate WHERE Name='Old'"), 0);
    EXPECT_EQ(number("SELECT count(*) FROM GatePrefix WHERE GateName='Old'"), 0);
    EXPECT_EQ(number("SELECT count(*) FROM GateParam WHERE GateName='Old' AND ParamClass<2"), 0);
    EXPECT_EQ(text("SELECT ParamValue FROM GateParam WHERE GateName='Old' AND ParamClass=2"), "150");
    EXPECT_EQ(text("SELECT group_concat(GateName) FROM (SELECT GateName FROM History ORDER BY ID)"), "New,Keep");
    EXPECT_EQ(text("SELECT group_concat(GateName) FROM (SELECT GateName FROM PhoneBook ORDER BY ID)"), "New,Keep");
    EXPECT_EQ(number("SELECT count(*) FROM Gate WHERE Name='Keep'"), 1);
}

// The third gate of five fails, before writing anything (no "prefixlist") or after its Gate row and a
// range are written (a database error), in a set of its own and inside a caller's transaction.
TEST_F(GateImportTest, FailingGateIsRolledBackAndStopsTheSet) {
    ASSERT_TRUE(importSet("7", {gate("G4", 1)}, true));
    GlobalDatabase->Exec("UPDATE Gate SET Caption='old G4'");
    const std::string clean = gatesSnapshot();
    std::string xml = GateSetXml("8", {gate("G1", 1), gate("G2", 1), gate("G3", 1), gate("G4", 1), gate("G5", 1)});
    std::string withoutPrefixList = xml;
    const size_t g3 = xml.find("<name>G3</name>");
    const size_t from = xml.find("<prefixlist>", g3);
    const size_t to = xml.find("</prefixlist>", g3) + std::string("</prefixlist>").size();
    withoutPrefixList.erase(from, to - from);
    const char* trigger = "CREATE TRIGGER gates.NoG3 BEFORE INSERT ON GateParam WHEN NEW.GateName='G3' BEGIN "
                          "SELECT RAISE(ABORT, 'G3 refused'); END";

    struct Case {
        std::string label;
        std::string xml;
        bool withTrigger;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"no prefixlist", withoutPrefixList, false, R("В описании шлюза \"G3\" нет раздела \"prefixlist\"")},
        {"database error", xml, true, "G3 refused"},
    };
    for (const auto& c : cases) {
        for (bool callersTransaction : {false, true}) {
            SCOPED_TRACE(c.label + (callersTransaction ? " in the caller's transaction" : ""));
            GlobalDatabase->Exec("DROP TRIGGER IF EXISTS gates.NoG3");
            ASSERT_EQ(gatesSnapshot(), clean);
            if (c.withTrigger) GlobalDatabase->Exec(trigger);
            errors.messages.clear();
            TMemoryStream stream(c.xml);
            if (callersTransaction) GlobalDatabase->BeginTransaction();
            EXPECT_FALSE(ImportGatesStream(stream, true));
            if (callersTransaction) GlobalDatabase->Commit();

            EXPECT_EQ(text("SELECT group_concat(Name||'='||Caption) FROM (SELECT Name,Caption FROM Gate ORDER BY "
                           "Name)"),
                      "G1=G1,G2=G2,G4=old G4");
            EXPECT_EQ(number("SELECT count(*) FROM GatePrefix WHERE GateName IN ('G1','G2','G3')"), 2);
            EXPECT_EQ(number("SELECT count(*) FROM GateParam WHERE GateName IN ('G1','G2','G3')"), 4);
            EXPECT_EQ(text("SELECT ParamValue FROM gates.Config WHERE ParamName='gatesversion'"), "7");
            ASSERT_EQ(errors.messages.size(), 1u);
            EXPECT_NE(errors.messages[0].find(c.message), std::string::npos) << toUtf8(errors.messages[0]);
            EXPECT_FALSE(GlobalDatabase->InTransaction());

            for (const char* g : {"G1", "G2"}) {
                GlobalDatabase->BindText(":G", g);
                GlobalDatabase->Exec("DELETE FROM Gate WHERE Name=:G");
                GlobalDatabase->BindText(":G", g);
                GlobalDatabase->Exec("DELETE FROM GatePrefix WHERE GateName=:G");
                GlobalDatabase->BindText(":G", g);
                GlobalDatabase->Exec("DELETE FROM GateParam WHERE GateName=:G");
            }
        }
    }
}

// The error waits for the user (a message box); a program that ends meanwhile keeps the gates before it.
TEST_F(GateImportTest, FailureIsReportedOnlyOnceTheGatesBeforeItAreCommitted) {
    sqlite3* other = nullptr;
    ASSERT_EQ(
        sqlite3_open_v2(sqlite3_db_filename(GlobalDatabase->Handle(), "gates"), &other, SQLITE_OPEN_READONLY, nullptr),
        SQLITE_OK);
    std::unique_ptr<sqlite3, decltype(&sqlite3_close)> owner(other, &sqlite3_close);
    // What another connection sees is what is on disk.
    auto committedGates = [other] {
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(other, "SELECT group_concat(Name) FROM (SELECT Name FROM Gate ORDER BY Name)", -1, &stmt,
                           nullptr);
        std::string names;
        if (sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_text(stmt, 0))
            names = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        sqlite3_finalize(stmt);
        return names;
    };
    std::vector<std::string> seenAtReport;
    SetImportErrorSink([&](const std::string&) { seenAtReport.push_back(committedGates()); });
    GlobalDatabase->Exec("CREATE TRIGGER gates.NoG3 BEFORE INSERT ON GatePrefix WHEN NEW.GateName='G3' BEGIN "
                         "SELECT RAISE(ABORT, 'G3 refused'); END");

    EXPECT_FALSE(importSet("2", {gate("G1", 1), gate("G2", 1), gate("G3", 1), gate("G4", 1)}, true));
    EXPECT_EQ(seenAtReport, std::vector<std::string>{"G1,G2"});
    EXPECT_EQ(committedGates(), "G1,G2");
}

TEST_F(GateImportTest, DatabaseErrorRollsBackTheGateAndIsReported) {
    ASSERT_TRUE(importSet("1", {gate("A", 1)}, true));
    const std::string before = gatesSnapshot();
    GlobalDatabase->Exec("CREATE TRIGGER gates.NoParams BEFORE INSERT ON GateParam BEGIN SELECT RAISE(ABORT, "
                         "'no more params'); END");
    EXPECT_FALSE(ImportGatesFile(tempFile("set.xml", GateSetXml("2", {gate("A", 2)})), false));
    EXPECT_EQ(gatesSnapshot(), before);
    ASSERT_EQ(errors.messages.size(), 1u);
    EXPECT_NE(errors.messages[0].find("no more params"), std::string::npos);
    EXPECT_FALSE(GlobalDatabase->InTransaction());
}

TEST_F(GateImportTest, GzipFileMadeByGzipIsImported) {
    const std::string plain = tempFile("gates.xml", GateSetXml("21", {gate("Z1", 1), gate("Z2", 1)}));
    const std::string command = "gzip -k -9 '" + toUtf8(plain) + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    ASSERT_TRUE(ImportGatesFile(plain + ".gz", false));
    EXPECT_EQ(number("SELECT count(*) FROM Gate"), 2);
    EXPECT_EQ(text("SELECT ParamValue FROM gates.Config WHERE ParamName='gatesversion'"), "21");

    // The extension in any letter case; the content is the same as the plain file's.
    std::filesystem::rename(NativePath(plain + ".gz"), profile.path() / "GATES.XML.GZ");
    const std::string upper = PathText(profile.path() / "GATES.XML.GZ");
    EXPECT_TRUE(ImportGatesFile(upper, true));
    EXPECT_EQ(GunzipMember(readBytes(NativePath(upper)), upper), readBytes(NativePath(plain)));
}

// Bad input of every kind: a clear error, the gates database as it was, and the next import works.
TEST_F(GateImportTest, BadInputLeavesTheGatesDatabaseUnchanged) {
    ASSERT_TRUE(importSet("5", {gate("Kept", 1)}, true));
    const std::string before = gatesSnapshot();

    const std::string setXml = GateSetXml("9", {gate("Kept", 2), gate("Other", 2)});
    const std::string plain = tempFile("good.xml", setXml);
    ASSERT_EQ(std::system(("gzip -k '" + toUtf8(plain) + "'").c_str()), 0);
    std::string gz = readBytes(NativePath(plain + ".gz"));
    std::string flipped = gz;
    flipped[flipped.size() / 2] ^= 0x55; // a damaged deflate stream or CRC
    std::string badCrc = gz;
    badCrc[badCrc.size() - 6] ^= 0x01; // the trailer's CRC-32
    std::string badSize = gz;
    badSize[badSize.size() - 1] ^= 0x01; // the trailer's size
    const std::string truncated = gz.substr(0, gz.size() - 5);
    const std::string twoMembers = gz + gz;

    struct Case {
        std::string label;
        std::function<bool()> import;
        std::string expectedWords; // part of the error's message
    };
    const std::vector<Case> cases = {
        {"not XML", [&] { return ImportGateFile(dataFile("not_xml.xml"), true); }, R("XML")},
        {"no prefixlist", [&] { return ImportGateFile(dataFile("no_prefixlist.xml"), true); }, "prefixlist"},
        {"unknown encoding", [&] { return ImportGateFile(dataFile("unknown_encoding.xml"), true); }, "x-martian-7"},
        {"damaged gz", [&] { return ImportGatesFile(tempFile("a.xml.gz", flipped), true); }, "gzip"},
        {"bad crc", [&] { return ImportGatesFile(tempFile("b.xml.gz", badCrc), true); }, "gzip"},
        {"bad size", [&] { return ImportGatesFile(tempFile("c.xml.gz", badSize), true); }, "gzip"},
        {"truncated gz", [&] { return ImportGatesFile(tempFile("d.xml.gz", truncated), true); }, "gzip"},
        {"two members", [&] { return ImportGatesFile(tempFile("e.xml.gz", twoMembers), true); }, "gzip"},
        {"plain text as gz", [&] { return ImportGatesFile(tempFile("f.gz", setXml), true); }, "gzip"},
        {"missing file", [&] { return ImportGatesFile(PathText(profile.path() / "none.xml"), true); }, "none.xml"},
        {"empty document", [&] { return ImportGatesFile(tempFile("g.xml", ""), true); }, R("XML")},
    };
    for (const auto& c : cases) {
        errors.messages.clear();
        std::string message;
        try {
            EXPECT_FALSE(c.import()) << c.label;
            ASSERT_EQ(errors.messages.size(), 1u) << c.label;
            message = errors.messages[0];
        } catch (const std::runtime_error& e) {
            message = e.what();
        }
        EXPECT_NE(message.find(c.expectedWords), std::string::npos) << c.label << ": " << toUtf8(message);
        EXPECT_EQ(gatesSnapshot(), before) << c.label;
        EXPECT_FALSE(GlobalDatabase->InTransaction()) << c.label;
    }
    EXPECT_TRUE(ImportGatesFile(plain + ".gz", true));
    EXPECT_EQ(number("SELECT count(*) FROM Gate"), 2);
}

} // namespace
