#include "support/test_profile.h"

#include "core/paths.h"
#include "storage/databases.h"

TestProfile::TestProfile() {
    OpenDatabases(folder());
}

TestProfile::~TestProfile() {
    CloseDatabases();
}

std::string TestProfile::folder() const {
    return PathText(dir_.path()) + "/";
}
