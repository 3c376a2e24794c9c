#pragma once

#include "storage/sqlite.h"

#include <cstdint>
#include <memory>
#include <string>

// File names of the two databases inside the data folder.
inline constexpr const char* DefaultDatabaseFileName = "Zelnoria.db3";
inline constexpr const char* DefaultGatesFileName = "Gates.db3";

// Holder of the program's one connection, open from OpenDatabases to CloseDatabases, with the gates file
// attached as "gates". Reads like a pointer (GlobalDatabase->OpenQuery(...), if (GlobalDatabase) ...);
// using it while closed raises ESQLiteException("Database is not open") instead of crashing.
class TGlobalDatabase {
public:
    TSQLiteDatabase* operator->() const { return &Get(); }
    TSQLiteDatabase& operator*() const { return Get(); }
    TSQLiteDatabase& Get() const;
    TSQLiteDatabase* get() const { return db_.get(); }
    explicit operator bool() const { return db_ != nullptr; }
    // Takes over a connection (or closes the current one when given none).
    void reset(std::unique_ptr<TSQLiteDatabase> db = nullptr) { db_ = std::move(db); }

private:
    std::unique_ptr<TSQLiteDatabase> db_;
};

extern TGlobalDatabase GlobalDatabase;

// Opens (creating or upgrading) the main file and attaches the gates file as "gates". Paths are program
// text. Returns true; does nothing while GlobalDatabase is open. Raises ESQLiteException when a file
// cannot be opened or attached or is not a database; a failing creation or upgrade step is rolled back
// and left for the next start.
bool OpenDatabases(const std::string& mainFile, const std::string& gatesFile);
// The same for the two files of a data folder (with or without its trailing separator).
bool OpenDatabases(const std::string& dataFolder);
// Detaches the gates file and closes the connection, rolling back a transaction left open.
void CloseDatabases();

// Version of the gate set ("gatesversion" in the gates file) as read by the last OpenDatabases; the same
// value is in GlobalVersion.GatesVersion.
std::int32_t OpenedGatesVersion();

// Steps of OpenDatabases, open for tests and tools.
// Creates an empty file unless it exists; true when it had to create it.
bool EnsureFileExists(const std::string& path);
void CreateMainSchema(TSQLiteDatabase& db);
void UpgradeMainSchema(TSQLiteDatabase& db);
void CreateGatesSchema(TSQLiteDatabase& db);
void UpgradeGatesSchema(TSQLiteDatabase& db);
