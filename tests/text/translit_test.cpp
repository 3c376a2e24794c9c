#include "core/encoding.h"
#include "core/paths.h"
#include "support/temp_dir.h"
#include "text/translit.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// Writes a table file; the content is UTF-8 in the test and Windows-1251 on disk.
void writeTable(const fs::path& file, const std::string& utf8Content) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << fromUtf8(utf8Content);
}

const char* kExample = "[General]\nName=Example\n[Table]\n%C0=A\n%E0=a\n%C6=Zh\n%E6=zh\n%DA=\n%FA=\n";

class TranslitTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(translit());
        fs::create_directories(data());
    }
    void TearDown() override { TTranslit::FreeTables(); }

    fs::path translit() const { return dir_ / "Translit"; }
    fs::path data() const { return dir_ / "Profile"; }
    void load() { TTranslit::LoadTables(translit().string(), data().string()); }
    std::vector<std::string> names() {
        std::vector<std::string> n{"stale"};
        TTranslit::GetTableNames(n);
        return n;
    }
    // Converts UTF-8 text through the current table and back.
    std::string convert(const std::string& utf8) { return toUtf8(TTranslit::Convert(fromUtf8(utf8))); }

    TempDir dir_;
};

} // namespace

TEST_F(TranslitTest, NoTablesLeavesTextUnchanged) {
    load();
    EXPECT_TRUE(names().empty());
    EXPECT_TRUE(TTranslit::SelectTable(-1));
    EXPECT_EQ(convert("Жук abc"), "Жук abc");
}

TEST_F(TranslitTest, ExampleTableMapsOnlyItsLetters) {
    writeTable(translit() / "example.ttb", kExample);
    load();
    ASSERT_EQ(names(), std::vector<std::string>{"Example"});
    EXPECT_TRUE(TTranslit::SelectTable(-1));
    EXPECT_EQ(convert("Жаба"), "Жаба");
    EXPECT_TRUE(TTranslit::SelectTable(0));
    EXPECT_EQ(convert("Жаба"), "Zhaбa");
    EXPECT_EQ(convert("объём Ъ"), "обём ");
    EXPECT_EQ(convert("latin 123;"), "latin 123;");
}

TEST_F(TranslitTest, BothFoldersAreSearchedAndExtensionsMatchInAnyCase) {
    writeTable(translit() / "b.TTB", "[General]\nName=Upper\n[Table]\n%C0=A\n");
    writeTable(translit() / "a.ttb", "[general]\nname=First\n[Table]\n%C0=A\n");
    writeTable(translit() / "c.txt", "[General]\nName=Not a table\n");
    writeTable(translit() / ".hidden.ttb", "[General]\nName=Hidden\n[Table]\n%C0=A\n");
    fs::create_directories(translit() / "folder.ttb");
    writeTable(data() / "Translit" / "d.ttb", "[General]\nName=Profile\n[Table]\n%C0=A\n");
    writeTable(data() / "Translit" / "noname.ttb", "[Table]\n%C0=A\n");
    load();
    EXPECT_EQ(names(), (std::vector<std::string>{"Hidden", "First", "Upper", "Profile", ""}));
    EXPECT_EQ(TTranslit::Table(3).FileName, fromUtf8((data() / "Translit" / "d.ttb").string()));
}

TEST_F(TranslitTest, SameFolderTwiceIsSearchedOnce) {
    writeTable(data() / "Translit" / "a.ttb", "[General]\nName=Once\n[Table]\n%C0=A\n");
    TTranslit::LoadTables((data() / "Translit").string() + "/", data().string());
    EXPECT_EQ(names(), std::vector<std::string>{"Once"});
}

TEST_F(TranslitTest, SelectingTheSamePositionTwiceReadsTheFileOnce) {
    writeTable(translit() / "a.ttb", kExample);
    load();
    ASSERT_TRUE(TTranslit::SelectTable(0));
    fs::remove(translit() / "a.ttb");
    EXPECT_TRUE(TTranslit::SelectTable(0));
    EXPECT_EQ(convert("Ж"), "Zh");
}

TEST_F(TranslitTest, EmptyTableSectionRaisesOnceAndKeepsIdentity) {
    writeTable(translit() / "broken.ttb", "[General]\nName=Broken\n[table]\n%C0=A\n");
    writeTable(translit() / "latin.ttb", "[General]\nName=Latin\n[Table]\nA=B\n1=2\n");
    load();
    try {
        TTranslit::SelectTable(0);
        ADD_FAILURE() << "no error";
    } catch (const ETableError& e) {
        EXPECT_EQ(toUtf8(e.what()), "Ошибка загрузки файла таблицы (). Файл таблицы: broken.ttb");
    }
    EXPECT_TRUE(TTranslit::SelectTable(0));
    EXPECT_EQ(convert("А"), "А");
    EXPECT_TRUE(TTranslit::SelectTable(1));
    EXPECT_EQ(convert("AБ1"), "AБ1");
}

TEST_F(TranslitTest, LaterEntryForAByteWinsButIdenticalKeysTakeTheFirst) {
    writeTable(translit() / "a.ttb",
               "[General]\nName=Dup\n[Table]\nА=raw\n%C0=hex\n%C1=first\n%C1=second\n%c2=lower\n%C2=upper\n"
               "  %C3 = %20x%20  \n%C4=\n%C5=ye\n; %C5=comment\nб=b\n%C6=%zz\n%C7=ab%4\n");
    load();
    ASSERT_TRUE(TTranslit::SelectTable(0));
    EXPECT_EQ(convert("АБВГДЕбЖЗ"), "hexfirstupper x ye"
                                    "b%zzab");
}

TEST_F(TranslitTest, LoadTablesReadsTheProgramFolders) {
    writeTable(translit() / "a.ttb", kExample);
    writeTable(data() / "Translit" / "b.ttb", "[General]\nName=Second\n[Table]\n%C0=A\n");
    TPath saved = GlobalPaths;
    GlobalPaths.TranslitFolder = PathText(translit()) + "/";
    GlobalPaths.DataFolder = PathText(data()) + "/";
    TTranslit::LoadTables();
    GlobalPaths = saved;
    EXPECT_EQ(names(), (std::vector<std::string>{"Example", "Second"}));
}
