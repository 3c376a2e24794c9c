#include "support/test_profile.h"

#include "core/paths.h"
#include "storage/databases.h"

TestProfile::TestProfile(bool openDatabases) {
    if (openDatabases) Open();
}

TestProfile::~TestProfile() {
    Close();
}

void TestProfile::Open() {
    OpenDatabases(mainFile(), gatesFile());
}

void TestProfile::Close() {
    CloseDatabases();
}

std::string TestProfile::folder() const {
    return PathText(dir_.path() / "");
}

std::string TestProfile::mainFile() const {
    return folder() + DefaultDatabaseFileName;
}

std::string TestProfile::gatesFile() const {
    return folder() + DefaultGatesFileName;
}

TSQLiteDatabase& TestProfile::db() const {
    return GlobalDatabase.Get();
}
