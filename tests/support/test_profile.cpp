#include "support/test_profile.h"

#include "core/encoding.h"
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
    const std::u8string utf8 = (dir_.path() / "").u8string();
    return fromUtf8(std::string(utf8.begin(), utf8.end()));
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
