#include "storage/databases.h"

#include "core/paths.h"
#include "core/version.h"
#include "storage/schema.h"

#include <filesystem>
#include <fstream>
#include <functional>

TGlobalDatabase GlobalDatabase;

namespace {

// An empty file is an empty database: the creation that should have filled it failed or never ran
// (the schema steps roll back to nothing), so it gets its schema now rather than failing every start.
bool isEmptyFile(const std::string& path) {
    std::error_code ec;
    return std::filesystem::file_size(NativePath(path), ec) == 0 && !ec;
}

// Runs the statements as one transaction; a failure is rolled back and dropped, so the file stays as it
// was and the same step is tried at the next start.
void runGuarded(TSQLiteDatabase& db, const std::function<void()>& steps) {
    try {
        db.BeginTransaction();
        steps();
        db.Commit();
    } catch (const std::exception&) {
        try {
            db.Rollback();
        } catch (const std::exception&) {
        }
    }
}

void execAll(TSQLiteDatabase& db, const std::vector<std::string>& statements) {
    for (const std::string& sql : statements)
        db.Exec(sql);
}

void upgrade(TSQLiteDatabase& db, const std::string& configTable,
             std::vector<std::string> (*stepStatements)(int version)) {
    const std::int64_t version =
        db.QueryInt64("SELECT ParamValue FROM " + configTable + " WHERE ParamName='dbversion'");
    if (version == CurrentSchemaVersion) return;
    runGuarded(db, [&] {
        for (std::int64_t i = std::max<std::int64_t>(version + 1, 1); i <= CurrentSchemaVersion; ++i)
            execAll(db, stepStatements(static_cast<int>(i)));
        db.BindInteger(":Val", CurrentSchemaVersion);
        db.Exec("Update " + configTable + " SET ParamValue=:Val WHERE ParamName='dbversion'");
    });
}

std::string joinFolder(const std::string& folder, const char* name) {
    if (folder.empty() || folder.back() == '/' || folder.back() == '\\') return folder + name;
    return folder + static_cast<char>(std::filesystem::path::preferred_separator) + name;
}

} // namespace

TSQLiteDatabase& TGlobalDatabase::Get() const {
    if (!db_) throw ESQLiteException("Database is not open");
    return *db_;
}

bool EnsureFileExists(const std::string& path) {
    const std::filesystem::path file = NativePath(path);
    std::error_code ec;
    if (std::filesystem::exists(file, ec)) return false;
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    return out.good();
}

void CreateMainSchema(TSQLiteDatabase& db) {
    runGuarded(db, [&] { execAll(db, MainSchemaStatements()); });
}

void CreateGatesSchema(TSQLiteDatabase& db) {
    runGuarded(db, [&] { execAll(db, GatesSchemaStatements()); });
}

void UpgradeMainSchema(TSQLiteDatabase& db) {
    upgrade(db, "Config", MainUpgradeStatements);
}

void UpgradeGatesSchema(TSQLiteDatabase& db) {
    upgrade(db, "gates.Config", GatesUpgradeStatements);
}

bool OpenDatabases(const std::string& mainFile, const std::string& gatesFile) {
    if (GlobalDatabase) return true;
    const bool mainCreated = EnsureFileExists(mainFile) || isEmptyFile(mainFile);
    const bool gatesCreated = EnsureFileExists(gatesFile) || isEmptyFile(gatesFile);

    GlobalDatabase.reset(std::make_unique<TSQLiteDatabase>(mainFile));
    TSQLiteDatabase& db = *GlobalDatabase;
    db.RegisterUpper();
    if (mainCreated)
        CreateMainSchema(db);
    else
        UpgradeMainSchema(db);

    // Bound rather than spliced into the text, so any character of the path is safe.
    db.BindText(":GatesFile", gatesFile);
    db.Exec("ATTACH DATABASE :GatesFile AS gates");
    if (gatesCreated)
        CreateGatesSchema(db);
    else
        UpgradeGatesSchema(db);

    // A file without its Config table raises here.
    db.QueryInt64("SELECT ParamValue from Config where ParamName='dbversion'");
    db.QueryInt64("SELECT ParamValue from gates.Config where ParamName='dbversion'");
    GlobalVersion.GatesVersion =
        static_cast<std::int32_t>(db.QueryInt64("SELECT ParamValue FROM gates.Config WHERE ParamName='gatesversion'"));
    return true;
}

bool OpenDatabases(const std::string& dataFolder) {
    return OpenDatabases(joinFolder(dataFolder, DefaultDatabaseFileName), joinFolder(dataFolder, DefaultGatesFileName));
}

void CloseDatabases() {
    if (!GlobalDatabase) return;
    try {
        GlobalDatabase->Exec("DETACH DATABASE gates");
    } catch (const ESQLiteException&) {
        // Not attached (the attach failed) or still in use: closing the connection detaches it anyway.
    }
    GlobalDatabase.reset();
}

std::int32_t OpenedGatesVersion() {
    return GlobalVersion.GatesVersion;
}
