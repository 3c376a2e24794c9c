#include "storage/sqlite.h"

#include "core/encoding.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>

namespace {

// Idle prepared statements kept per connection. The program runs a few dozen distinct texts; beyond
// that the least recently used one is finalised.
constexpr std::size_t kStatementCacheSize = 64;

bool isAscii(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Parameter names and most SQL are plain ASCII, which needs no conversion.
std::string engineText(const std::string& s) {
    return isAscii(s) ? s : toUtf8(s);
}

std::string programText(const unsigned char* utf8, int bytes) {
    if (!utf8) return {};
    return fromUtf8(std::string_view(reinterpret_cast<const char*>(utf8), static_cast<std::size_t>(bytes)));
}

// upper(): the engine's own only knows Latin letters; the phone book search needs Cyrillic as well.
// Goes through Windows-1251, so a character it lacks comes back as '?'.
void upperFunction(sqlite3_context* context, int argc, sqlite3_value** argv) {
    const unsigned char* text = argc > 0 ? sqlite3_value_text(argv[0]) : nullptr;
    std::string_view in;
    if (text) in = std::string_view(reinterpret_cast<const char*>(text), sqlite3_value_bytes(argv[0]));
    std::string out;
    if (isAscii(in)) {
        out.assign(in);
        for (char& c : out)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    } else {
        out = toUtf8(AnsiUpperCase(fromUtf8(in)));
    }
    sqlite3_result_text(context, out.data(), static_cast<int>(out.size()), SQLITE_TRANSIENT);
}

bool isIdentifier(const std::string& name) {
    if (name.empty()) return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    });
}

int columnTypeClass(const char* declared) {
    if (!declared) return TSQLiteUniTable::ctText;
    const std::string_view t(declared);
    if (t == "INTEGER" || t == "BOOLEAN") return TSQLiteUniTable::ctInteger;
    if (t == "NUMERIC" || t == "FLOAT" || t == "DOUBLE" || t == "REAL") return TSQLiteUniTable::ctFloat;
    if (t == "BLOB") return TSQLiteUniTable::ctBlob;
    return TSQLiteUniTable::ctText;
}

} // namespace

std::string SQLiteErrorText(int code) {
    switch (code) {
    case 0:
        return "Successful result";
    case 1:
        return "SQL error or missing database";
    case 2:
        return "An internal logic error in SQLite";
    case 3:
        return "Access permission denied";
    case 4:
        return "Callback routine requested an abort";
    case 5:
        return "The database file is locked";
    case 6:
        return "A table in the database is locked";
    case 7:
        return "A malloc() failed";
    case 8:
        return "Attempt to write a readonly database";
    case 9:
        return "Operation terminated by sqlite3_interrupt()";
    case 10:
        return "Some kind of disk I/O error occurred";
    case 11:
        return "The database disk image is malformed";
    case 12:
        return "(Internal Only) Table or record not found";
    case 13:
        return "Insertion failed because database is full";
    case 14:
        return "Unable to open the database file";
    case 15:
        return "Database lock protocol error";
    case 16:
        return "Database is empty";
    case 17:
        return "The database schema changed";
    case 18:
        return "Too much data for one row of a table";
    case 19:
        return "Abort due to contraint violation";
    case 20:
        return "Data type mismatch";
    case 21:
        return "Library used incorrectly";
    case 22:
        return "Uses OS features not supported on host";
    case 23:
        return "Authorization denied";
    case 24:
        return "Auxiliary database format error";
    case 25:
        return "2nd parameter to sqlite3_bind out of range";
    case 26:
        return "File opened that is not a database file";
    case 100:
        return "sqlite3_step() has another row ready";
    case 101:
        return "sqlite3_step() has finished executing";
    default:
        return "Unknown SQLite Error Code \"" + std::to_string(code) + "\"";
    }
}

// ---- TSQLiteDatabase ----

TSQLiteDatabase::TSQLiteDatabase(const std::string& fileName) {
    const int rc = sqlite3_open_v2(toUtf8(fileName).c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        std::string message = "Failed to open database \"" + fileName + "\" : ";
        if (db_) {
            message += fromUtf8(sqlite3_errmsg(db_));
            sqlite3_close_v2(db_);
            db_ = nullptr;
        } else {
            message += "unknown error";
        }
        throw ESQLiteException(message);
    }
}

TSQLiteDatabase::~TSQLiteDatabase() {
    if (inTransaction_) {
        try {
            Rollback();
        } catch (...) {
            // Closing the handle ends the transaction all the same.
        }
    }
    params_.clear();
    FinalizeCache();
    // close_v2: a result still open somewhere keeps the handle alive until it is finalised.
    sqlite3_close_v2(db_);
}

void TSQLiteDatabase::FinalizeCache() {
    for (auto& entry : cache_)
        sqlite3_finalize(entry.stmt);
    cache_.clear();
    cacheIndex_.clear();
}

ESQLiteException TSQLiteDatabase::SQLError(const std::string& message, const std::string& sql) const {
    const int code = sqlite3_errcode(db_);
    if (code == SQLITE_OK) return ESQLiteException(message);
    return ESQLiteException(message + ".\rError [" + std::to_string(code) + "]: " + SQLiteErrorText(code) + ".\r\"" +
                            sql + "\": " + fromUtf8(sqlite3_errmsg(db_)));
}

void TSQLiteDatabase::RaiseSQLError(const std::string& message, const std::string& sql) const {
    throw SQLError(message, sql);
}

sqlite3_stmt* TSQLiteDatabase::PrepareStatement(const std::string& sql, std::string& key) {
    key = engineText(sql);
    sqlite3_stmt* stmt = nullptr;
    if (auto found = cacheIndex_.find(key); found != cacheIndex_.end()) {
        stmt = found->second->stmt;
        cache_.erase(found->second);
        cacheIndex_.erase(found);
    } else {
        // Only the first statement of the text is prepared; the rest is ignored.
        if (sqlite3_prepare_v2(db_, key.data(), static_cast<int>(key.size()), &stmt, nullptr) != SQLITE_OK)
            RaiseSQLError("Error executing SQL", sql);
        if (!stmt) RaiseSQLError("Could not prepare SQL statement", sql);
    }
    try {
        BindParams(stmt, sql);
    } catch (...) {
        ClearParams();
        ReleaseStatement(key, stmt);
        throw;
    }
    ClearParams();
    return stmt;
}

void TSQLiteDatabase::BindParams(sqlite3_stmt* stmt, const std::string& sql) {
    for (const TSQliteParam& p : params_) {
        const int index = sqlite3_bind_parameter_index(stmt, engineText(p.name).c_str());
        if (index == 0) continue;
        int rc = SQLITE_OK;
        switch (p.kind) {
        case TSQliteParam::kInteger:
            rc = sqlite3_bind_int64(stmt, index, p.intValue);
            break;
        case TSQliteParam::kFloat:
            rc = sqlite3_bind_double(stmt, index, p.floatValue);
            break;
        case TSQliteParam::kText: {
            const std::string text = toUtf8(p.textValue);
            rc = sqlite3_bind_text64(stmt, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
            break;
        }
        default:
            rc = sqlite3_bind_null(stmt, index);
            break;
        }
        if (rc != SQLITE_OK) RaiseSQLError("Error executing SQL", sql);
    }
}

void TSQLiteDatabase::ReleaseStatement(const std::string& key, sqlite3_stmt* stmt) {
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    if (cacheIndex_.count(key)) {
        // The same text ran twice at once (a nested query); one idle copy is enough.
        sqlite3_finalize(stmt);
        return;
    }
    cache_.push_front({key, stmt});
    cacheIndex_.emplace(key, cache_.begin());
    if (cache_.size() > kStatementCacheSize) {
        sqlite3_finalize(cache_.back().stmt);
        cacheIndex_.erase(cache_.back().key);
        cache_.pop_back();
    }
}

void TSQLiteDatabase::Exec(const std::string& sql) {
    std::string key;
    sqlite3_stmt* stmt = PrepareStatement(sql, key);
    if (sqlite3_step(stmt) == SQLITE_DONE) {
        ReleaseStatement(key, stmt);
        return;
    }
    // Reset first: it leaves the step's error on the connection, or none after an unexpected row.
    sqlite3_reset(stmt);
    ESQLiteException error = SQLError("Error executing SQL statement", sql);
    ReleaseStatement(key, stmt);
    throw error;
}

std::unique_ptr<TSQLiteUniTable> TSQLiteDatabase::OpenQuery(const std::string& sql) {
    return std::make_unique<TSQLiteUniTable>(*this, sql);
}

std::int64_t TSQLiteDatabase::QueryInt64(const std::string& sql) {
    TSQLiteUniTable table(*this, sql);
    return table.Eof() ? 0 : table.FieldAsInt64(0);
}

std::string TSQLiteDatabase::QueryText(const std::string& sql) {
    TSQLiteUniTable table(*this, sql);
    return table.Eof() ? std::string() : table.FieldAsText(0);
}

std::int64_t TSQLiteDatabase::LastInsertId() const {
    return sqlite3_last_insert_rowid(db_);
}

int TSQLiteDatabase::Changes() const {
    return sqlite3_changes(db_);
}

void TSQLiteDatabase::BeginTransaction() {
    if (inTransaction_) throw ESQLiteException("Transaction already open");
    Exec("BEGIN TRANSACTION");
    inTransaction_ = true;
}

void TSQLiteDatabase::Commit() {
    Exec("COMMIT");
    inTransaction_ = false;
}

void TSQLiteDatabase::Rollback() {
    // Some errors (a full disk, an I/O error) make the engine roll back by itself; a ROLLBACK then
    // fails, and the flag would keep every later BeginTransaction refusing.
    if (sqlite3_get_autocommit(db_)) {
        inTransaction_ = false;
        return;
    }
    Exec("ROLLBACK");
    inTransaction_ = false;
}

void TSQLiteDatabase::Savepoint(const std::string& name) {
    if (!isIdentifier(name)) throw ESQLiteException("Invalid savepoint name: " + name);
    Exec("SAVEPOINT " + name);
}

void TSQLiteDatabase::ReleaseSavepoint(const std::string& name) {
    if (!isIdentifier(name)) throw ESQLiteException("Invalid savepoint name: " + name);
    Exec("RELEASE SAVEPOINT " + name);
}

void TSQLiteDatabase::RollbackToSavepoint(const std::string& name) {
    if (!isIdentifier(name)) throw ESQLiteException("Invalid savepoint name: " + name);
    Exec("ROLLBACK TO SAVEPOINT " + name);
}

void TSQLiteDatabase::BindInteger(const std::string& name, std::int64_t value) {
    TSQliteParam p;
    p.name = name;
    p.kind = TSQliteParam::kInteger;
    p.intValue = value;
    params_.push_back(std::move(p));
}

void TSQLiteDatabase::BindFloat(const std::string& name, double value) {
    TSQliteParam p;
    p.name = name;
    p.kind = TSQliteParam::kFloat;
    p.floatValue = value;
    params_.push_back(std::move(p));
}

void TSQLiteDatabase::BindText(const std::string& name, const std::string& value) {
    TSQliteParam p;
    p.name = name;
    p.kind = TSQliteParam::kText;
    p.textValue = value;
    params_.push_back(std::move(p));
}

void TSQLiteDatabase::BindNull(const std::string& name) {
    TSQliteParam p;
    p.name = name;
    p.kind = TSQliteParam::kNull;
    params_.push_back(std::move(p));
}

void TSQLiteDatabase::ClearParams() {
    params_.clear();
}

void TSQLiteDatabase::RegisterFunction(const std::string& name, int argCount, TSQLiteFunction callback) {
    // Deterministic lets the engine evaluate upper(:Param) once per statement instead of once per row.
    const int rc =
        sqlite3_create_function_v2(db_, engineText(name).c_str(), argCount, SQLITE_ANY | SQLITE_DETERMINISTIC, nullptr,
                                   callback, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) RaiseSQLError("Could not register SQL function", name);
}

void TSQLiteDatabase::RegisterUpper() {
    RegisterFunction("upper", 1, upperFunction);
}

// ---- TSQLiteUniTable ----

TSQLiteUniTable::TSQLiteUniTable(TSQLiteDatabase& db, const std::string& sql) : db_(db), sql_(sql) {
    stmt_ = db_.PrepareStatement(sql_, key_);
    try {
        columnCount_ = sqlite3_column_count(stmt_);
        columnNames_.reserve(columnCount_);
        columnTypes_.reserve(columnCount_);
        for (int i = 0; i < columnCount_; ++i) {
            const char* name = sqlite3_column_name(stmt_, i);
            columnNames_.push_back(AnsiUpperCase(name ? fromUtf8(name) : std::string()));
            columnTypes_.push_back(columnTypeClass(sqlite3_column_decltype(stmt_, i)));
        }
        Next();
    } catch (...) {
        db_.ReleaseStatement(key_, stmt_);
        throw;
    }
}

TSQLiteUniTable::~TSQLiteUniTable() {
    db_.ReleaseStatement(key_, stmt_);
}

bool TSQLiteUniTable::Next() {
    eof_ = true;
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) {
        eof_ = false;
        ++rowCount_;
    } else if (rc != SQLITE_DONE) {
        sqlite3_reset(stmt_);
        db_.RaiseSQLError("Could not retrieve data", sql_);
    }
    return !eof_;
}

int TSQLiteUniTable::FieldIndex(const std::string& name) const {
    if (columnCount_ == 0) throw ESQLiteException("Field " + name + " Not found. Empty dataset");
    const std::string wanted = AnsiUpperCase(name);
    for (int i = 0; i < columnCount_; ++i)
        if (columnNames_[i] == wanted) return i;
    throw ESQLiteException("Field not found in dataset: " + name);
}

const std::string& TSQLiteUniTable::FieldName(int index) const {
    if (index < 0 || index >= columnCount_)
        throw ESQLiteException("Field index out of range: " + std::to_string(index));
    return columnNames_[index];
}

int TSQLiteUniTable::FieldType(int index) const {
    if (index < 0 || index >= columnCount_)
        throw ESQLiteException("Field index out of range: " + std::to_string(index));
    return columnTypes_[index];
}

bool TSQLiteUniTable::FieldIsNull(int index) const {
    return sqlite3_column_type(stmt_, index) == SQLITE_NULL;
}

std::string TSQLiteUniTable::FieldAsText(int index) const {
    const unsigned char* text = sqlite3_column_text(stmt_, index);
    return programText(text, sqlite3_column_bytes(stmt_, index));
}

std::int64_t TSQLiteUniTable::FieldAsInt64(int index) const {
    return sqlite3_column_int64(stmt_, index);
}

double TSQLiteUniTable::FieldAsDouble(int index) const {
    return sqlite3_column_double(stmt_, index);
}

// ---- scoped transaction and savepoint ----

TSQLiteTransaction::TSQLiteTransaction(TSQLiteDatabase& db) : db_(db) {
    db_.BeginTransaction();
}

TSQLiteTransaction::~TSQLiteTransaction() {
    if (open_) Rollback();
}

void TSQLiteTransaction::Commit() {
    db_.Commit();
    open_ = false;
}

void TSQLiteTransaction::Rollback() noexcept {
    open_ = false;
    try {
        db_.Rollback();
    } catch (...) {
        // Nothing more can be done; the caller is already handling a failure.
    }
}

TSQLiteSavepoint::TSQLiteSavepoint(TSQLiteDatabase& db) : db_(db) {
    static std::atomic<unsigned> counter{0};
    name_ = "zel_savepoint_" + std::to_string(++counter);
    db_.Savepoint(name_);
}

TSQLiteSavepoint::~TSQLiteSavepoint() {
    if (open_) Rollback();
}

void TSQLiteSavepoint::Release() {
    db_.ReleaseSavepoint(name_);
    open_ = false;
}

void TSQLiteSavepoint::Rollback() noexcept {
    open_ = false;
    try {
        db_.RollbackToSavepoint(name_);
        db_.ReleaseSavepoint(name_);
    } catch (...) {
        // The enclosing transaction may be gone already (the engine rolled it back).
    }
}
