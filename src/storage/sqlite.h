#pragma once

#include "core/object.h"

#include <cstdint>
#include <list>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;
struct sqlite3_context;
struct sqlite3_value;

// Every failure of the data layer. The message is program text (Windows-1251).
class ESQLiteException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// English description of an engine result code, used in the layer's error messages.
std::string SQLiteErrorText(int code);

// One pending named parameter; the name is the placeholder as written in the SQL, prefix included.
struct TSQliteParam {
    enum Kind : std::int32_t { kInteger = 1, kFloat = 2, kText = 3, kNull = 5 };
    std::string name;
    std::int32_t kind = kNull;
    std::int64_t intValue = 0;
    double floatValue = 0;
    std::string textValue;
};

class TSQLiteUniTable;

// Scalar SQL function callback, as the engine calls it.
using TSQLiteFunction = void (*)(sqlite3_context*, int, sqlite3_value**);

// One connection to a database file. Texts in and out are Windows-1251; the engine sees UTF-8.
//
// Parameters are collected with Bind... and consumed by the next statement that is prepared (Exec,
// OpenQuery, QueryInt64, QueryText). Prepared statements are kept by SQL text and reused, so running the
// same text again (a loop of inserts, a search per keystroke) skips the engine's parser.
//
// Used from the main thread only.
class TSQLiteDatabase : public TObject {
public:
    // Opens the file read-write, creating it when missing; raises ESQLiteException on failure.
    explicit TSQLiteDatabase(const std::string& fileName);
    // Rolls back an open transaction and closes the file.
    ~TSQLiteDatabase() override;
    TSQLiteDatabase(const TSQLiteDatabase&) = delete;
    TSQLiteDatabase& operator=(const TSQLiteDatabase&) = delete;

    // Runs the first statement of the text; it must finish without yielding a row.
    void Exec(const std::string& sql);
    // Runs a query and returns its result positioned on the first row.
    std::unique_ptr<TSQLiteUniTable> OpenQuery(const std::string& sql);
    // First column of the first row; 0 or the empty text when there is no row.
    std::int64_t QueryInt64(const std::string& sql);
    std::string QueryText(const std::string& sql);
    std::int64_t LastInsertId() const;
    // Rows changed by the most recent INSERT, UPDATE or DELETE.
    int Changes() const;

    // Raises "Transaction already open" while one is open.
    void BeginTransaction();
    void Commit();
    void Rollback();
    bool InTransaction() const { return inTransaction_; }

    // Savepoints nest inside a transaction: a failing unit rolls back to its savepoint and the transaction
    // goes on. Names are identifiers of letters, digits and '_' (anything else raises). See also
    // TSQLiteSavepoint, which picks a name and rolls back by itself.
    void Savepoint(const std::string& name);
    void ReleaseSavepoint(const std::string& name);
    void RollbackToSavepoint(const std::string& name);

    // A later Bind of the same name wins; a name the statement lacks is ignored.
    void BindInteger(const std::string& name, std::int64_t value);
    void BindFloat(const std::string& name, double value);
    void BindText(const std::string& name, const std::string& value);
    void BindNull(const std::string& name);
    void ClearParams();
    const std::vector<TSQliteParam>& PendingParams() const { return params_; }

    // Registers a scalar function for any text encoding, without user data.
    void RegisterFunction(const std::string& name, int argCount, TSQLiteFunction callback);
    // Replaces the engine's upper() by one that also upper-cases Cyrillic letters.
    void RegisterUpper();

    // Raises ESQLiteException: message + ".\rError [code]: text.\r\"sql\": engine message" when the
    // connection holds an error code, the message alone otherwise.
    [[noreturn]] void RaiseSQLError(const std::string& message, const std::string& sql) const;

    sqlite3* Handle() const { return db_; }

private:
    friend class TSQLiteUniTable;

    // Prepared (or reused) statement with the pending parameters bound; key receives the cache key, with
    // which the caller hands the statement back to ReleaseStatement. Raises with the layer's messages.
    sqlite3_stmt* PrepareStatement(const std::string& sql, std::string& key);
    void ReleaseStatement(const std::string& key, sqlite3_stmt* stmt);
    void BindParams(sqlite3_stmt* stmt, const std::string& sql);
    void FinalizeCache();
    ESQLiteException SQLError(const std::string& message, const std::string& sql) const;

    struct CachedStatement {
        std::string key;
        sqlite3_stmt* stmt;
    };

    sqlite3* db_ = nullptr;
    bool inTransaction_ = false;
    std::vector<TSQliteParam> params_;
    // Idle prepared statements, most recently used first; a statement in use is not in the cache.
    std::list<CachedStatement> cache_;
    std::unordered_map<std::string, std::list<CachedStatement>::iterator> cacheIndex_;
};

// Forward-only query result, positioned on its first row once created. Free it before the connection;
// freeing it hands its statement back to the connection.
class TSQLiteUniTable : public TObject {
public:
    enum ColumnType { ctInteger = 1, ctFloat = 2, ctText = 3, ctBlob = 4 };

    TSQLiteUniTable(TSQLiteDatabase& db, const std::string& sql);
    ~TSQLiteUniTable() override;
    TSQLiteUniTable(const TSQLiteUniTable&) = delete;
    TSQLiteUniTable& operator=(const TSQLiteUniTable&) = delete;

    // Steps to the next row; false at the end.
    bool Next();
    bool Eof() const { return eof_; }
    int RowCount() const { return rowCount_; }
    int ColumnCount() const { return columnCount_; }

    // Position of a column, names compared without regard to case; raises when missing.
    int FieldIndex(const std::string& name) const;
    // Column name in upper case.
    const std::string& FieldName(int index) const;
    int FieldType(int index) const;
    bool FieldIsNull(int index) const;
    // NULL reads as the empty text, 0 and 0.0.
    std::string FieldAsText(int index) const;
    std::int64_t FieldAsInt64(int index) const;
    double FieldAsDouble(int index) const;
    std::string FieldByNameAsText(const std::string& name) const { return FieldAsText(FieldIndex(name)); }
    std::int64_t FieldByNameAsInt64(const std::string& name) const { return FieldAsInt64(FieldIndex(name)); }

private:
    TSQLiteDatabase& db_;
    std::string sql_;
    std::string key_;
    sqlite3_stmt* stmt_ = nullptr;
    int columnCount_ = 0;
    int rowCount_ = 0;
    bool eof_ = false;
    std::vector<std::string> columnNames_;
    std::vector<int> columnTypes_;
};

// A transaction for one scope: begun on construction, rolled back on destruction unless committed.
class TSQLiteTransaction {
public:
    explicit TSQLiteTransaction(TSQLiteDatabase& db);
    ~TSQLiteTransaction();
    TSQLiteTransaction(const TSQLiteTransaction&) = delete;
    TSQLiteTransaction& operator=(const TSQLiteTransaction&) = delete;

    void Commit();
    // Rolls back now; errors of the rollback itself are swallowed.
    void Rollback() noexcept;

private:
    TSQLiteDatabase& db_;
    bool open_ = true;
};

// A savepoint for one unit of work inside a transaction: rolled back to (and released) on destruction
// unless released.
class TSQLiteSavepoint {
public:
    explicit TSQLiteSavepoint(TSQLiteDatabase& db);
    ~TSQLiteSavepoint();
    TSQLiteSavepoint(const TSQLiteSavepoint&) = delete;
    TSQLiteSavepoint& operator=(const TSQLiteSavepoint&) = delete;

    // Keeps the unit's changes in the enclosing transaction.
    void Release();
    // Undoes the unit's changes; errors of the rollback itself are swallowed.
    void Rollback() noexcept;

private:
    TSQLiteDatabase& db_;
    std::string name_;
    bool open_ = true;
};
