#include "core/options.h"
#include "core/secret_store.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

namespace {

// A profile as start-up builds it: the placement store forwards "Configuration" to the settings store.
struct Profile {
    TempDir dir;
    TIniKeyStore settings{(dir / "Zelnoria.ini").string()};
    TIniKeyStore placement{(dir / "Placemnt.ini").string()};
    std::unique_ptr<TOptions> options;

    Profile() {
        SetSecretKeyFile(dir / "keys" / "secret.key");
        placement.AddSubStore("Configuration", &settings);
        options = std::make_unique<TOptions>(&placement);
    }
    void writeSettings(const std::string& content) {
        std::ofstream(dir / "Zelnoria.ini", std::ios::binary) << content;
        options->Reload();
    }
    std::string flushed() {
        placement.Flush();
        settings.Flush();
        return ReadFileBytes(dir / "Zelnoria.ini");
    }
};

} // namespace

TEST(Options, RegistersTheFirst39KeysOfTheTableInOrder) {
    Profile p;
    const std::vector<std::string> expected = {"Network\\Proxy",
                                               "Interface\\CloseToTray",
                                               "Interface\\MinimizeToTray",
                                               "Interface\\AlwaysInTray",
                                               "Interface\\TrayRestoreDblClick",
                                               "Interface\\OneInstance",
                                               "Interface\\FormatPhones",
                                               "Message\\ClearAfterSend",
                                               "Message\\ClearOnlyText",
                                               "Message\\SignatureDelimiter",
                                               "Message\\Signature",
                                               "Message\\MaxSubjectsCount",
                                               "Message\\MaxSignaturesCount",
                                               "Message\\MaxPhoneHistoryCount",
                                               "Message\\SaveOnExit",
                                               "Message\\AddToHistory",
                                               "Message\\ClearHistoryOnExit",
                                               "Message\\ErrorMsgToHistory",
                                               "Send\\CheckDelivery",
                                               "Send\\MaxChecksDelivery",
                                               "Send\\LogSend",
                                               "Send\\CheckDeliveryDelay",
                                               "Send\\CheckDeliveryDelta",
                                               "Send\\AutoCloseDispSuccess",
                                               "Update\\AutoCheckUpdate",
                                               "Update\\UpdatePeriod",
                                               "Update\\URL",
                                               "Update\\AutoCheckUpdateGates",
                                               "Update\\UpdateGatesPeriod",
                                               "Update\\GatesURL",
                                               "Update\\ForceUpdateCheckGates",
                                               "General\\FirstRunDone",
                                               "General\\HelpURL",
                                               "General\\HomeURL",
                                               "General\\ForumURL",
                                               "General\\FeedbackURL",
                                               "Stats\\LogStats",
                                               "Stats\\SendStatsToServer",
                                               "Stats\\PostURL"};
    EXPECT_EQ(p.options->RegisteredKeys(), expected);
}

TEST(Options, FreshProfileReadsTheTableDefaults) {
    Profile p;
    TOptions& o = *p.options;
    EXPECT_EQ(o.ReadString("Network\\Proxy"), "IE");
    EXPECT_EQ(o.ReadString("Message\\SignatureDelimiter"), "\\n");
    EXPECT_EQ(o.ReadString("Message\\Signature"), "");
    EXPECT_EQ(o.ReadInteger("Message\\MaxPhoneHistoryCount"), 100);
    EXPECT_EQ(o.ReadInteger("Send\\CheckDeliveryDelay"), 1000);
    EXPECT_TRUE(o.ReadBool("Interface\\OneInstance"));
    EXPECT_TRUE(o.ReadBool("Interface\\TrayRestoreDblClick"));
    EXPECT_FALSE(o.ReadBool("General\\FirstRunDone"));
    EXPECT_EQ(o.ReadString("Update\\URL"), std::string(kUpdateServer) + "/version.xml");
    EXPECT_EQ(o.ReadString("Stats\\PostURL"), std::string(kUpdateServer) + "/poststats/");
    EXPECT_EQ(o.ReadString("General\\HomeURL"), std::string(kWebSite) + "/");
    EXPECT_EQ(o.ReadString("network\\PROXY"), "IE") << "keys match without regard to case";
}

TEST(Options, UnregisteredKeysReadEmptyZeroFalseAndTheZeroDate) {
    Profile p;
    TOptions& o = *p.options;
    EXPECT_TRUE(o.GetDefault("Message\\TotalMsgSent").isEmpty());
    EXPECT_EQ(o.ReadInteger("Message\\TotalMsgSent"), 0);
    EXPECT_EQ(o.ReadString("Network\\ProxyHost"), "");
    EXPECT_FALSE(o.ReadBool("Network\\ProxyAuth"));
    EXPECT_EQ(o.ReadDateTime("Stats\\LastPost"), 0.0);
    EXPECT_GT(45000.0 - o.ReadDateTime("Stats\\LastPost"), 7.0) << "a weekly post is due on the first start";
}

TEST(Options, ValuesLiveInTheSettingsFileUnderTheirGroup) {
    Profile p;
    p.options->WriteString("Network\\Proxy", "SOCKS5");
    p.options->WriteInteger("Network\\ProxyPort", 1080);
    p.options->WriteBool("Send\\LogSend", true);
    EXPECT_EQ(p.flushed(), "[Network]\nProxy=SOCKS5\nProxyPort=1080\n[Send]\nLogSend=TRUE\n");
    EXPECT_EQ(ReadFileBytes(p.dir / "Placemnt.ini"), "");
}

TEST(Options, DateTimesAreWholeSecondsSince1970OnTheLocalClock) {
    Profile p;
    const double dec1st2009 = 40148.0; // 2009-12-01 00:00
    p.options->WriteDateTime("Update\\LastUpdate", dec1st2009);
    p.options->WriteDateTime("Stats\\LastPost", dec1st2009 + 0.5 / 86400.0 + 1e-9);
    const std::string file = p.flushed();
    EXPECT_NE(file.find("LastUpdate=1259625600\n"), std::string::npos) << file;
    EXPECT_NE(file.find("LastPost=1259625601\n"), std::string::npos) << "rounded to the nearest second";
    EXPECT_DOUBLE_EQ(p.options->ReadDateTime("Update\\LastUpdate"), dec1st2009);
}

TEST(Options, StoredTextsOfTheWrongFormReadAsDefaults) {
    Profile p;
    p.writeSettings("[Update]\nLastUpdate=yesterday\nUpdatePeriod=often\nAutoCheckUpdate=perhaps\n"
                    "[Message]\nSaveOnExit=no\nAddToHistory=0\nClearHistoryOnExit=yes\n");
    TOptions& o = *p.options;
    EXPECT_EQ(o.ReadDateTime("Update\\LastUpdate"), 0.0);
    EXPECT_EQ(o.ReadInteger("Update\\UpdatePeriod"), 1);
    EXPECT_TRUE(o.ReadBool("Update\\AutoCheckUpdate"));
    EXPECT_FALSE(o.ReadBool("Message\\SaveOnExit"));
    EXPECT_FALSE(o.ReadBool("Message\\AddToHistory"));
    EXPECT_TRUE(o.ReadBool("Message\\ClearHistoryOnExit"));
}

TEST(Options, ProxyPasswordIsStoredEncryptedAndReadInTheClear) {
    Profile p;
    p.options->WriteString("Network\\ProxyPass", "s3cret-pass");
    const std::string file = p.flushed();
    EXPECT_EQ(file.find("s3cret-pass"), std::string::npos);
    EXPECT_NE(file.find("ProxyPass=ZSEC1:"), std::string::npos) << file;
    EXPECT_EQ(p.options->ReadString("Network\\ProxyPass"), "s3cret-pass");

    struct stat st {};
    ASSERT_EQ(stat((p.dir / "keys" / "secret.key").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // The same file under another user's key opens to nothing rather than to garbage.
    SetSecretKeyFile(p.dir / "other" / "secret.key");
    ProtectSecret("x"); // creates the other key
    EXPECT_EQ(p.options->ReadString("Network\\ProxyPass"), "");
}

TEST(Options, PlainProxyPasswordInTheFileIsAccepted) {
    Profile p;
    p.writeSettings("[Network]\nProxyPass=plain-pass\n");
    EXPECT_EQ(p.options->ReadString("Network\\ProxyPass"), "plain-pass");
    p.options->WriteString("Network\\ProxyPass", "");
    EXPECT_NE(p.flushed().find("ProxyPass=\n"), std::string::npos);
    EXPECT_EQ(p.options->ReadString("Network\\ProxyPass"), "");
}

TEST(Options, ReloadSeesTheSettingsFileAsItIsOnDisk) {
    Profile p;
    p.options->WriteBool("Interface\\OneInstance", false);
    p.writeSettings("[Interface]\nCloseToTray=TRUE\n");
    EXPECT_TRUE(p.options->ReadBool("Interface\\OneInstance"));
    EXPECT_TRUE(p.options->ReadBool("Interface\\CloseToTray"));
}
