#pragma once

#include "storage/sqlite.h"
#include "support/temp_dir.h"

#include <filesystem>
#include <string>

// A fresh, empty data folder whose two databases ("Zelnoria.db3", "Gates.db3") are created and opened
// through OpenDatabases, so GlobalDatabase is ready with the gates file attached as "gates". The
// databases are closed (CloseDatabases) and the folder removed with the object. GlobalDatabase is one
// per process: keep one TestProfile alive at a time.
//
//     TestProfile profile;
//     GlobalDatabase->Exec("INSERT INTO PhoneBook (Name, Phone) VALUES ('A', '79001234567')");
//     auto rows = profile.db().OpenQuery("SELECT Name FROM PhoneBook");
class TestProfile {
public:
    // openDatabases false leaves the folder empty and GlobalDatabase closed (to put files there first).
    explicit TestProfile(bool openDatabases = true);
    ~TestProfile();
    TestProfile(const TestProfile&) = delete;
    TestProfile& operator=(const TestProfile&) = delete;

    // Opens the databases of the folder (after files were put there by hand).
    void Open();
    // Closes them, for example to look at the files with another tool.
    void Close();

    const std::filesystem::path& path() const { return dir_.path(); }
    // The data folder as program text, with its trailing separator.
    std::string folder() const;
    std::string mainFile() const;
    std::string gatesFile() const;
    // GlobalDatabase; raises when closed.
    TSQLiteDatabase& db() const;

private:
    TempDir dir_;
};
