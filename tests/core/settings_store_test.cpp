#include "core/encoding.h"
#include "core/ini_store.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>

TEST(SettingsStore, ConfigurationKeysGoToTheSettingsFileWithoutTheRoot) {
    TempDir tmp;
    TIniKeyStore settings((tmp / "Zelnoria.ini").string());
    TIniKeyStore placement((tmp / "Placemnt.ini").string());
    placement.AddSubStore("Configuration", &settings);
    placement.WriteString("Configuration\\Network\\Proxy", "HTTP");
    placement.WriteInteger("SMSFrm\\Left", 10);
    placement.Flush();
    settings.Flush();
    EXPECT_EQ(ReadFileBytes(tmp / "Zelnoria.ini"), "[Network]\nProxy=HTTP\n");
    EXPECT_EQ(ReadFileBytes(tmp / "Placemnt.ini"), "[SMSFrm]\nLeft=10\n");
    EXPECT_EQ(placement.ReadString("configuration\\network\\proxy", ""), "HTTP");
}

TEST(SettingsStore, PathWithoutGroupUsesGeneralSection) {
    TempDir tmp;
    TIniKeyStore store((tmp / "a.ini").string());
    store.WriteBool("Flag", true);
    store.Flush();
    EXPECT_EQ(ReadFileBytes(tmp / "a.ini"), "[General]\nFlag=TRUE\n");
}

TEST(SettingsStore, BooleanAndIntegerFormsAreRead) {
    TempDir tmp;
    struct Case {
        std::string text;
        bool asBoolWithDefaultFalse;
        bool asBoolWithDefaultTrue;
        int32_t asIntegerWithDefault7;
    } cases[] = {
        {"TRUE", true, true, 7},        {"yes", true, true, 7}, {"y", true, true, 7},      {"False", false, false, 7},
        {"NO", false, false, 7},        {"n", false, false, 7}, {"0", false, false, 0},    {"12", true, true, 12},
        {"-3", true, true, -3},         {" 5 ", true, true, 5}, {"maybe", false, true, 7}, {"", false, true, 7},
        {"99999999999", true, true, 7},
    };
    std::string content = "[T]\n";
    for (size_t i = 0; i < std::size(cases); ++i)
        content += "K" + std::to_string(i) + "=" + cases[i].text + "\n";
    WriteFileBytes(tmp / "a.ini", content);
    TIniKeyStore store((tmp / "a.ini").string());
    for (size_t i = 0; i < std::size(cases); ++i) {
        const std::string key = "T\\K" + std::to_string(i);
        EXPECT_EQ(store.ReadBool(key, false), cases[i].asBoolWithDefaultFalse) << cases[i].text;
        EXPECT_EQ(store.ReadBool(key, true), cases[i].asBoolWithDefaultTrue) << cases[i].text;
        EXPECT_EQ(store.ReadInteger(key, 7), cases[i].asIntegerWithDefault7) << cases[i].text;
    }
}

TEST(SettingsStore, BrokenLinesAreSkippedOnReadAndKeptOnWrite) {
    TempDir tmp;
    const std::string broken = "stray text before sections\n"
                               "[Network]\n"
                               "Proxy=HTTP\n"
                               "this line has no equals sign\n"
                               "=value without name\n"
                               "[Broken section\n"
                               "ProxyHost = proxy.local \n"
                               "; a comment\n"
                               "\x01\x02\xff garbage\n";
    WriteFileBytes(tmp / "Zelnoria.ini", broken);
    TIniKeyStore store((tmp / "Zelnoria.ini").string());
    EXPECT_EQ(store.ReadString("Network\\Proxy", "IE"), "HTTP");
    EXPECT_EQ(store.ReadString("Network\\ProxyHost", ""), "proxy.local");
    EXPECT_EQ(store.ReadInteger("Network\\ProxyPort", 0), 0);
    EXPECT_FALSE(store.ValueStored("Broken section\\ProxyHost"));

    store.WriteInteger("Network\\ProxyPort", 3128);
    store.Flush();
    const std::string after = ReadFileBytes(tmp / "Zelnoria.ini");
    EXPECT_NE(after.find("this line has no equals sign\n"), std::string::npos);
    EXPECT_NE(after.find("; a comment\n"), std::string::npos);
    EXPECT_NE(after.find("ProxyHost=proxy.local\nProxyPort=3128\n; a comment\n"), std::string::npos) << after;
    TIniKeyStore reread((tmp / "Zelnoria.ini").string());
    EXPECT_EQ(reread.ReadInteger("Network\\ProxyPort", 0), 3128);
}

TEST(SettingsStore, MissingFileReadsDefaultsAndComesIntoBeingAtFlush) {
    TempDir tmp;
    TIniKeyStore store((tmp / "sub" / "Zelnoria.ini").string());
    EXPECT_EQ(store.ReadString("Network\\Proxy", "IE"), "IE");
    store.Flush();
    EXPECT_TRUE(std::filesystem::exists(tmp / "sub" / "Zelnoria.ini"));
    EXPECT_FALSE(std::filesystem::exists(tmp / "sub" / "Zelnoria.ini.tmp"));
}

TEST(SettingsStore, TextValuesRoundTripUnchanged) {
    TempDir tmp;
    const std::vector<std::string> values = {"\\n", " lead and trail ",           "\"quoted\"", "a=b=c", "",
                                             "x;y", fromUtf8("С уважением, Иван")};
    {
        TIniKeyStore store((tmp / "a.ini").string());
        for (size_t i = 0; i < values.size(); ++i)
            store.WriteString("Message\\V" + std::to_string(i), values[i]);
        store.Flush();
    }
    TIniKeyStore store((tmp / "a.ini").string());
    for (size_t i = 0; i < values.size(); ++i)
        EXPECT_EQ(store.ReadString("Message\\V" + std::to_string(i), "?"), values[i]) << values[i];
    EXPECT_NE(ReadFileBytes(tmp / "a.ini").find("V6=С уважением, Иван"), std::string::npos) << "the file is UTF-8";
}

TEST(SettingsStore, LineBreakInValueCannotForgeAnotherKey) {
    TempDir tmp;
    {
        TIniKeyStore store((tmp / "a.ini").string());
        store.WriteString("Message\\Signature", "bye\n[Network]\nProxy=HTTP");
        store.Flush();
    }
    TIniKeyStore store((tmp / "a.ini").string());
    EXPECT_FALSE(store.ValueStored("Network\\Proxy"));
    EXPECT_EQ(store.ReadString("Message\\Signature", ""), "bye [Network] Proxy=HTTP");
}

TEST(SettingsStore, FileInWindows1251IsReadAsSuch) {
    TempDir tmp;
    WriteFileBytes(tmp / "a.ini", "[Message]\r\nSignature=\xC8\xE2\xE0\xED\r\n");
    TIniKeyStore store((tmp / "a.ini").string());
    EXPECT_EQ(store.ReadString("Message\\Signature", ""), fromUtf8("Иван"));
}

TEST(SettingsStore, ReloadReadsChangesMadeOnDisk) {
    TempDir tmp;
    TIniKeyStore store((tmp / "a.ini").string());
    store.WriteString("Network\\Proxy", "SOCKS5");
    WriteFileBytes(tmp / "a.ini", "[Network]\nProxy=Direct\n");
    store.Reload();
    EXPECT_EQ(store.ReadString("Network\\Proxy", ""), "Direct");
}
