#pragma once

#include "support/temp_dir.h"

#include <string>

// A temporary data folder with both databases opened through OpenDatabases, closed and removed with the
// object. One at a time: GlobalDatabase is the program's one connection.
class TestProfile {
public:
    TestProfile();
    ~TestProfile();
    TestProfile(const TestProfile&) = delete;
    TestProfile& operator=(const TestProfile&) = delete;

    const TempDir& dir() const { return dir_; }
    // The data folder as program text, ending with a separator.
    std::string folder() const;

private:
    TempDir dir_;
};
