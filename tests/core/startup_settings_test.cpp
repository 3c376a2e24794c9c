#include "core/encoding.h"
#include "core/paths.h"
#include "core/secret_store.h"
#include "core/startup.h"
#include "storage/databases.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>

namespace fs = std::filesystem;

namespace {

class StartupSettings : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = GlobalPaths;
        GlobalPaths.DataFolder = tmp_.str() + "/";
        SetSecretKeyFile(tmp_ / "keys" / "secret.key");
    }
    void TearDown() override { GlobalPaths = saved_; }

    TempDir tmp_;
    TPath saved_;
};

} // namespace

TEST_F(StartupSettings, OpeningAProfileCreatesBothDatabasesAndTheSettingsAtShutDown) {
    {
        TProfile profile;
        profile.OpenWithoutWindow("");
        ASSERT_EQ(GlobalOptions, profile.Options());
        EXPECT_TRUE(GlobalDatabase);
        EXPECT_EQ(GlobalOptions->ReadString("Network\\Proxy"), "IE");
        GlobalOptions->WriteInteger("Message\\TotalMsgSent", 3);
    }
    EXPECT_EQ(GlobalOptions, nullptr);
    EXPECT_FALSE(GlobalDatabase);
    EXPECT_TRUE(fs::exists(tmp_ / "Zelnoria.db3"));
    EXPECT_TRUE(fs::exists(tmp_ / "Gates.db3"));
    EXPECT_EQ(ReadFileBytes(tmp_ / "Zelnoria.ini"), "[Message]\nTotalMsgSent=3\n");
    EXPECT_TRUE(fs::exists(tmp_ / "Placemnt.ini"));
}

TEST_F(StartupSettings, SettingsFileWithBrokenLinesGivesItsGoodLinesAndDefaults) {
    std::ofstream(tmp_ / "Zelnoria.ini", std::ios::binary)
        << "\xEF\xBB\xBF[Interface]\nOneInstance=FALSE\n<<<binary junk>>>\n[Message\nMaxSubjectsCount=5\n"
           "[Send]\nMaxChecksDelivery=lots\nLogSend=yes\n";
    TProfile profile;
    profile.OpenStores();
    profile.CreateOptions();
    TOptions& o = *GlobalOptions;
    EXPECT_FALSE(o.ReadBool("Interface\\OneInstance"));
    EXPECT_TRUE(o.ReadBool("Send\\LogSend"));
    EXPECT_EQ(o.ReadInteger("Send\\MaxChecksDelivery"), 20);
    EXPECT_EQ(o.ReadInteger("Message\\MaxSubjectsCount"), 30) << "the value sits under a broken header";
    EXPECT_EQ(o.ReadString("Network\\Proxy"), "IE");
}

TEST_F(StartupSettings, DatabaseThatIsNoDatabaseRaisesAndStaysAsItWas) {
    const std::string junk = "this is not an SQLite file\n";
    std::ofstream(tmp_ / "Zelnoria.db3", std::ios::binary) << junk;
    TProfile profile;
    profile.OpenStores();
    profile.CreateOptions();
    EXPECT_THROW(profile.OpenDataFiles(), ESQLiteException);
    EXPECT_EQ(ReadFileBytes(tmp_ / "Zelnoria.db3"), junk);
}

TEST_F(StartupSettings, ProfileSwitchWithQuotedFolderAndBlankMovesTheDataFolder) {
    TProfile::ProcessProfileSwitch({"ignored", "-p\"" + tmp_.str() + "/my profile\""});
    EXPECT_EQ(GlobalPaths.DataFolder, tmp_.str() + "/my profile/");
    EXPECT_TRUE(fs::is_directory(tmp_ / "my profile"));
}

TEST_F(StartupSettings, ClearUpdateFolderDeletesFilesButNotFolders) {
    fs::create_directories(tmp_ / "Update" / "keep");
    std::ofstream(tmp_ / "Update" / "setup.exe") << "x";
    std::ofstream(tmp_ / "Update" / "keep" / "inner.txt") << "x";
    std::ofstream(tmp_ / "other.txt") << "x";
    ClearUpdateFolder();
    EXPECT_FALSE(fs::exists(tmp_ / "Update" / "setup.exe"));
    EXPECT_TRUE(fs::exists(tmp_ / "Update" / "keep" / "inner.txt"));
    EXPECT_TRUE(fs::exists(tmp_ / "other.txt"));
    fs::remove_all(tmp_ / "Update");
    EXPECT_NO_THROW(ClearUpdateFolder()) << "a missing folder is nothing to clear";
}
