#include "core/encoding.h"
#include "core/paths.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>

namespace fs = std::filesystem;

namespace {

// Keeps the current folder and the environment variables a test changes, and puts them back.
class PathsTest : public ::testing::Test {
protected:
    void SetUp() override {
        cwd_ = fs::current_path();
        for (const char* name : {"APPDATA", "XDG_CONFIG_HOME", "ZEL_TEST_FOLDER"}) {
            const char* v = std::getenv(name);
            saved_.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
        }
        saved_paths_ = GlobalPaths;
        setenv("APPDATA", (tmp_ / "appdata").c_str(), 1);
    }
    void TearDown() override {
        fs::current_path(cwd_);
        for (const auto& [name, v] : saved_) {
            if (v)
                setenv(name.c_str(), v->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
        GlobalPaths = saved_paths_;
    }
    std::string programFolder() {
        fs::create_directories(tmp_ / "bin");
        return (tmp_ / "bin").string() + "/";
    }
    void writeLocalIni(const std::string& content) { std::ofstream(tmp_ / "bin" / "Zelnoria.ini") << content; }

    TempDir tmp_;
    fs::path cwd_;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
    TPath saved_paths_;
};

} // namespace

TEST_F(PathsTest, WithoutIniBesideProgramDataFolderIsAppDataZelnoriaAndExists) {
    const std::string bin = programFolder();
    InitPaths(bin);
    EXPECT_EQ(GlobalPaths.ProgramFolder, bin);
    EXPECT_EQ(GlobalPaths.DataFolder, (tmp_ / "appdata" / "Zelnoria").string() + "/");
    EXPECT_TRUE(fs::is_directory(tmp_ / "appdata" / "Zelnoria"));
    EXPECT_EQ(GlobalPaths.TranslitFolder, bin + "Translit/");
    EXPECT_EQ(fs::current_path(), tmp_ / "bin");
}

TEST_F(PathsTest, WithoutAppDataVariableTheXdgConfigFolderStandsIn) {
    unsetenv("APPDATA");
    setenv("XDG_CONFIG_HOME", (tmp_ / "xdg").c_str(), 1);
    InitPaths(programFolder());
    EXPECT_EQ(GlobalPaths.DataFolder, (tmp_ / "xdg" / "Zelnoria").string() + "/");
}

TEST_F(PathsTest, RelativeProfileInLocalIniResolvesBelowProgramFolder) {
    const std::string bin = programFolder();
    writeLocalIni("[Path]\nProfile=Portable\nTranslistData=%ZEL_TEST_FOLDER%\\tables\n");
    setenv("ZEL_TEST_FOLDER", (tmp_ / "shared").c_str(), 1);
    InitPaths(bin);
    EXPECT_EQ(GlobalPaths.DataFolder, bin + "Portable/");
    EXPECT_TRUE(fs::is_directory(tmp_ / "bin" / "Portable"));
    EXPECT_EQ(GlobalPaths.TranslitFolder, (tmp_ / "shared" / "tables").string() + "/");
}

TEST_F(PathsTest, LocalIniWithoutPathSectionKeepsDefaults) {
    const std::string bin = programFolder();
    writeLocalIni("garbage line\n[Other]\nProfile=Elsewhere\n");
    InitPaths(bin);
    EXPECT_EQ(GlobalPaths.DataFolder, (tmp_ / "appdata" / "Zelnoria").string() + "/");
}

TEST_F(PathsTest, NormalizeFolderExpandsKnownNamesAndKeepsUnknownOnes) {
    fs::current_path(tmp_.path());
    setenv("ZEL_TEST_FOLDER", (tmp_ / "x").c_str(), 1);
    struct Case {
        std::string input, expected;
    } cases[] = {
        {"%ZEL_TEST_FOLDER%\\a", (tmp_ / "x" / "a").string() + "/"},
        {"%ZEL_NO_SUCH_VARIABLE%", (tmp_ / "%ZEL_NO_SUCH_VARIABLE%").string() + "/"},
        {"100%", (tmp_ / "100%").string() + "/"},
        {"rel/dir/", (tmp_ / "rel" / "dir").string() + "/"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NormalizeFolder(c.input), c.expected) << c.input;
        EXPECT_TRUE(fs::is_directory(c.expected)) << c.input;
    }
}

TEST_F(PathsTest, NormalizeFolderKeepsCyrillicNames) {
    const std::string name = fromUtf8("Профиль");
    const std::string folder = NormalizeFolder(tmp_.str() + "/" + name);
    EXPECT_EQ(folder, tmp_.str() + "/" + name + "/");
    EXPECT_TRUE(fs::is_directory(tmp_ / "Профиль"));
}

TEST_F(PathsTest, EmptyOrUncreatableFolderIsAnError) {
    std::ofstream(tmp_ / "file") << "x";
    EXPECT_THROW(NormalizeFolder(""), EPathError);
    EXPECT_THROW(NormalizeFolder((tmp_ / "file" / "sub").string()), EPathError);
}

TEST_F(PathsTest, InitPathsFailsWhenDataFolderCannotBeCreated) {
    std::ofstream(tmp_ / "file") << "x";
    setenv("APPDATA", (tmp_ / "file").c_str(), 1);
    EXPECT_THROW(InitPaths(programFolder()), EPathError);
}

TEST_F(PathsTest, SetDataFolderReplacesOnlyTheDataFolder) {
    InitPaths(programFolder());
    const std::string translit = GlobalPaths.TranslitFolder;
    SetDataFolder((tmp_ / "other profile").string());
    EXPECT_EQ(GlobalPaths.DataFolder, (tmp_ / "other profile").string() + "/");
    EXPECT_EQ(GlobalPaths.TranslitFolder, translit);
}
