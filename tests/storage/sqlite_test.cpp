#include "storage/sqlite.h"

#include "core/encoding.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

// Program text from a UTF-8 literal.
std::string R(const char* utf8) {
    return fromUtf8(utf8);
}

std::string hexOf(const std::string& bytes) {
    std::string out;
    char buf[3];
    for (unsigned char c : bytes) {
        std::snprintf(buf, sizeof buf, "%02X", c);
        out += buf;
    }
    return out;
}

std::string messageOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const ESQLiteException& e) {
        return e.what();
    }
    return "<no exception>";
}

class SQLiteTest : public ::testing::Test {
protected:
    TempDir dir;
    std::string file = (dir / "test.db3").string();
    std::unique_ptr<TSQLiteDatabase> db = std::make_unique<TSQLiteDatabase>(file);

    void SetUp() override {
        db->RegisterUpper();
        db->Exec("CREATE TABLE T (ID INTEGER PRIMARY KEY, Name TEXT UNIQUE, Phone TEXT, Amount REAL)");
    }
    std::int64_t count() { return db->QueryInt64("SELECT count(*) FROM T"); }
    void insert(const std::string& name) {
        db->BindText(":Name", name);
        db->Exec("INSERT INTO T (Name) VALUES (:Name)");
    }
};

} // namespace

TEST(SQLiteErrorText, DescribesKnownCodesAndNumbersUnknownOnes) {
    const std::vector<std::pair<int, std::string>> cases = {
        {0, "Successful result"},
        {1, "SQL error or missing database"},
        {19, "Abort due to contraint violation"},
        {26, "File opened that is not a database file"},
        {100, "sqlite3_step() has another row ready"},
        {101, "sqlite3_step() has finished executing"},
        {27, "Unknown SQLite Error Code \"27\""},
        {-1, "Unknown SQLite Error Code \"-1\""},
    };
    for (const auto& [code, text] : cases)
        EXPECT_EQ(SQLiteErrorText(code), text) << code;
}

TEST(SQLiteDatabase, OpenFailureNamesTheFileAndTheEngineReason) {
    TempDir dir;
    const std::string file = (dir / "missing" / "x.db3").string();
    EXPECT_EQ(messageOf([&] { TSQLiteDatabase db(file); }),
              "Failed to open database \"" + file + "\" : unable to open database file");
}

TEST(SQLiteDatabase, DestroyingRollsBackAnOpenTransaction) {
    TempDir dir;
    const std::string file = (dir / "t.db3").string();
    {
        TSQLiteDatabase db(file);
        db.Exec("CREATE TABLE T (a)");
        db.BeginTransaction();
        db.Exec("INSERT INTO T VALUES (1)");
    }
    TSQLiteDatabase db(file);
    EXPECT_EQ(db.QueryInt64("SELECT count(*) FROM T"), 0);
}

TEST_F(SQLiteTest, ExecRunsOnlyTheFirstStatementOfTheText) {
    db->Exec("INSERT INTO T (Name) VALUES ('a'); INSERT INTO T (Name) VALUES ('b')");
    EXPECT_EQ(count(), 1);
}

TEST_F(SQLiteTest, ExecOfARowYieldingSelectRaisesWithoutCodeLine) {
    insert("a");
    EXPECT_EQ(messageOf([&] { db->Exec("SELECT Name FROM T"); }), "Error executing SQL statement");
}

TEST_F(SQLiteTest, FailuresCarryTheCodeLineTheSqlAndTheEngineWords) {
    insert("a");
    const std::string missing = "SELECT x FROM Missing";
    const std::string duplicate = "INSERT INTO T (Name) VALUES ('a')";
    const std::string overflow = "SELECT abs(-9223372036854775808)";
    const std::string missingText =
        "Error executing SQL.\rError [1]: SQL error or missing database.\r\"" + missing + "\": no such table: Missing";
    struct Case {
        std::function<void()> action;
        std::string message;
    };
    const std::vector<Case> cases = {
        {[&] { db->QueryInt64(missing); }, missingText},
        {[&] { db->QueryText(missing); }, missingText},
        {[&] { db->Exec(duplicate); },
         "Error executing SQL statement.\rError [19]: Abort due to contraint violation.\r\"" + duplicate +
             "\": UNIQUE constraint failed: T.Name"},
        {[&] { db->OpenQuery(overflow); },
         "Could not retrieve data.\rError [1]: SQL error or missing database.\r\"" + overflow + "\": integer overflow"},
        {[&] { db->Exec(""); }, "Could not prepare SQL statement"},
        {[&] { db->Exec("-- only a comment"); }, "Could not prepare SQL statement"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(messageOf(c.action), c.message);
    // A failing statement leaves the connection usable.
    insert("b");
    EXPECT_EQ(count(), 2);
}

TEST_F(SQLiteTest, QueriesWithoutRowsGiveZeroAndEmptyText) {
    EXPECT_EQ(db->QueryInt64("SELECT ID FROM T"), 0);
    EXPECT_EQ(db->QueryText("SELECT Name FROM T"), "");
    auto table = db->OpenQuery("SELECT Name FROM T");
    EXPECT_TRUE(table->Eof());
    EXPECT_EQ(table->RowCount(), 0);
    EXPECT_EQ(table->ColumnCount(), 1);
}

TEST_F(SQLiteTest, NamedParametersOfEveryKindRoundTripWithCyrillicText) {
    const char* utf8 = "Иван Ёжиков «№1»";
    db->BindText(":Name", R(utf8));
    db->BindText("@Phone", "+79001234567");
    db->BindFloat(":Amount", 12.5);
    db->Exec("INSERT INTO T (Name, Phone, Amount) VALUES (:Name, @Phone, :Amount)");
    db->BindInteger(":ID", db->LastInsertId());
    auto table = db->OpenQuery("SELECT Name, Phone, Amount, hex(Name) FROM T WHERE ID = :ID");
    ASSERT_FALSE(table->Eof());
    EXPECT_EQ(table->FieldAsText(0), R(utf8));
    EXPECT_EQ(table->FieldByNameAsText("phone"), "+79001234567");
    EXPECT_DOUBLE_EQ(table->FieldAsDouble(2), 12.5);
    // The file holds UTF-8.
    EXPECT_EQ(table->FieldAsText(3), hexOf(utf8));

    db->BindNull(":Phone");
    db->BindText(":Name", R(utf8));
    db->Exec("UPDATE T SET Phone = :Phone WHERE Name = :Name");
    auto updated = db->OpenQuery("SELECT Phone FROM T");
    EXPECT_TRUE(updated->FieldIsNull(0));
    EXPECT_EQ(updated->FieldAsText(0), "");
    EXPECT_EQ(updated->FieldAsInt64(0), 0);
}

TEST_F(SQLiteTest, CharacterOutsideWindows1251ComesBackAsQuestionMark) {
    db->Exec("INSERT INTO T (Name) VALUES (CAST(x'E697A5' AS TEXT))");
    EXPECT_EQ(db->QueryText("SELECT Name FROM T"), "?");
}

TEST_F(SQLiteTest, UnknownParameterIsIgnoredAndConsumedAndTheLaterBindingWins) {
    db->BindText(":Other", "x");
    db->BindText(":Name", "first");
    db->BindText(":Name", "second");
    db->Exec("INSERT INTO T (Name) VALUES (:Name)");
    EXPECT_TRUE(db->PendingParams().empty());
    EXPECT_EQ(db->QueryText("SELECT Name FROM T"), "second");
}

TEST_F(SQLiteTest, ParametersStayPendingWhenPreparingFails) {
    db->BindText(":Name", "kept");
    EXPECT_THROW(db->Exec("INSERT INTO Missing VALUES (:Name)"), ESQLiteException);
    ASSERT_EQ(db->PendingParams().size(), 1u);
    db->Exec("INSERT INTO T (Name) VALUES (:Name)");
    EXPECT_EQ(db->QueryText("SELECT Name FROM T"), "kept");
}

TEST_F(SQLiteTest, ParametersAreDroppedWhenTheStepFails) {
    insert("a");
    db->BindText(":Name", "a");
    EXPECT_THROW(db->Exec("INSERT INTO T (Name) VALUES (:Name)"), ESQLiteException);
    EXPECT_TRUE(db->PendingParams().empty());
}

TEST_F(SQLiteTest, ReusedStatementStartsWithoutTheOldBindings) {
    insert("a");
    db->BindText(":Phone", "1");
    db->Exec("INSERT INTO T (Name, Phone) VALUES ('b', :Phone)");
    db->Exec("INSERT INTO T (Name, Phone) VALUES ('c', :Phone)");
    EXPECT_EQ(db->QueryInt64("SELECT count(*) FROM T WHERE Phone IS NULL"), 2);
}

TEST_F(SQLiteTest, SameQueryOpenTwiceAtOnceKeepsBothCursors) {
    insert("a");
    insert("b");
    auto outer = db->OpenQuery("SELECT Name FROM T ORDER BY Name");
    auto inner = db->OpenQuery("SELECT Name FROM T ORDER BY Name");
    EXPECT_TRUE(inner->Next());
    EXPECT_EQ(inner->FieldAsText(0), "b");
    EXPECT_EQ(outer->FieldAsText(0), "a");
    inner.reset();
    EXPECT_TRUE(outer->Next());
    EXPECT_EQ(outer->FieldAsText(0), "b");
    EXPECT_FALSE(outer->Next());
    EXPECT_TRUE(outer->Eof());
    EXPECT_EQ(outer->RowCount(), 2);
}

TEST_F(SQLiteTest, ManyDistinctStatementsStayCorrectPastTheStatementCache) {
    for (int i = 0; i < 200; ++i) {
        db->BindInteger(":I", i);
        db->Exec("INSERT INTO T (ID, Name) VALUES (:I, 'n" + std::to_string(i) + "')");
    }
    for (int i = 0; i < 200; i += 7)
        EXPECT_EQ(db->QueryText("SELECT Name FROM T WHERE ID = " + std::to_string(i)), "n" + std::to_string(i));
}

TEST_F(SQLiteTest, FieldsAreFoundByNameWithoutRegardToCase) {
    db->Exec("CREATE TABLE G (Name TEXT)");
    db->Exec("INSERT INTO T (Name, Phone) VALUES ('contact', '7900')");
    db->Exec("INSERT INTO G (Name) VALUES ('group')");
    auto table = db->OpenQuery("SELECT PB.Name, G.Name, PB.Phone FROM T PB, G");
    EXPECT_EQ(table->FieldByNameAsText("phone"), "7900");
    // Two columns reported as Name: the first one wins.
    EXPECT_EQ(table->FieldByNameAsText("Name"), "contact");
    EXPECT_EQ(table->FieldName(2), "PHONE");
    EXPECT_EQ(messageOf([&] { table->FieldIndex("Missing"); }), "Field not found in dataset: Missing");

    auto noColumns = db->OpenQuery("CREATE TABLE E (a)");
    EXPECT_EQ(messageOf([&] { noColumns->FieldIndex("a"); }), "Field a Not found. Empty dataset");
}

TEST_F(SQLiteTest, ColumnTypeClassesFollowTheDeclaredType) {
    db->Exec("CREATE TABLE C (i INTEGER, b BOOLEAN, r REAL, f FLOAT, x BLOB, t TEXT, l Boolean)");
    auto table = db->OpenQuery("SELECT i, b, r, f, x, t, l, 1 + 1 FROM C");
    const std::vector<int> expected = {1, 1, 2, 2, 4, 3, 3, 3};
    for (int i = 0; i < table->ColumnCount(); ++i)
        EXPECT_EQ(table->FieldType(i), expected[i]) << i;
}

TEST_F(SQLiteTest, SecondBeginTransactionRaisesAndTheFirstStaysOpen) {
    db->BeginTransaction();
    insert("a");
    EXPECT_EQ(messageOf([&] { db->BeginTransaction(); }), "Transaction already open");
    EXPECT_TRUE(db->InTransaction());
    db->Rollback();
    EXPECT_FALSE(db->InTransaction());
    EXPECT_EQ(count(), 0);
}

TEST_F(SQLiteTest, CommitKeepsAndRollbackUndoes) {
    db->BeginTransaction();
    insert("kept");
    db->Commit();
    db->BeginTransaction();
    insert("undone");
    db->Rollback();
    EXPECT_EQ(db->QueryText("SELECT group_concat(Name) FROM T"), "kept");
}

TEST_F(SQLiteTest, RollbackAfterTheEngineEndedTheTransactionFreesTheFlag) {
    db->BeginTransaction();
    insert("a");
    db->Exec("COMMIT");
    EXPECT_NO_THROW(db->Rollback());
    EXPECT_NO_THROW(db->BeginTransaction());
    db->Commit();
}

TEST_F(SQLiteTest, ScopedTransactionRollsBackUnlessCommitted) {
    try {
        TSQLiteTransaction transaction(*db);
        insert("a");
        insert("a");
        transaction.Commit();
    } catch (const ESQLiteException&) {
    }
    EXPECT_EQ(count(), 0);
    EXPECT_FALSE(db->InTransaction());
    {
        TSQLiteTransaction transaction(*db);
        insert("b");
        transaction.Commit();
    }
    EXPECT_EQ(count(), 1);
}

TEST_F(SQLiteTest, FailingUnitRollsBackToItsSavepointAndTheTransactionGoesOn) {
    db->BeginTransaction();
    for (const std::string name : {"a", "b", "a", "c"}) {
        try {
            TSQLiteSavepoint unit(*db);
            insert(name);
            db->BindText(":Name", name);
            db->Exec("UPDATE T SET Phone = '1' WHERE Name = :Name");
            insert(name); // every unit fails here, after two good steps
            unit.Release();
        } catch (const ESQLiteException&) {
        }
    }
    db->Commit();
    EXPECT_EQ(count(), 0);

    db->BeginTransaction();
    for (const std::string name : {"a", "b", "a"}) {
        try {
            TSQLiteSavepoint unit(*db);
            insert(name);
            unit.Release();
        } catch (const ESQLiteException&) {
        }
    }
    db->Commit();
    EXPECT_EQ(db->QueryText("SELECT group_concat(Name) FROM (SELECT Name FROM T ORDER BY Name)"), "a,b");
}

TEST_F(SQLiteTest, SavepointNamesMustBeIdentifiers) {
    EXPECT_EQ(messageOf([&] { db->Savepoint("x; DROP TABLE T"); }), "Invalid savepoint name: x; DROP TABLE T");
    EXPECT_NO_THROW(db->Savepoint("unit_1"));
    db->ReleaseSavepoint("unit_1");
}

TEST_F(SQLiteTest, UpperKnowsCyrillicLetters) {
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"ёлка", "ЁЛКА"},
        {"Привет, world", "ПРИВЕТ, WORLD"},
        {"abc xyz 123", "ABC XYZ 123"},
        {"їжак ґанок", "ЇЖАК ҐАНОК"},
        {"日本", "??"},
        {"", ""},
    };
    for (const auto& [in, out] : cases) {
        db->BindText(":S", R(in));
        EXPECT_EQ(db->QueryText("SELECT upper(:S)"), R(out)) << in;
    }
    EXPECT_EQ(db->QueryText("SELECT typeof(upper(NULL))"), "text");
    EXPECT_EQ(db->QueryText("SELECT upper(NULL)"), "");
}

TEST_F(SQLiteTest, UpperServesACaseInsensitiveCyrillicSearch) {
    insert(R("Мария"));
    insert(R("Иван"));
    db->BindText(":Part", "%" + R("АРИ") + "%");
    EXPECT_EQ(db->QueryText("SELECT Name FROM T WHERE upper(Name) LIKE upper(:Part)"), R("Мария"));
}
