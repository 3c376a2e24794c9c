#pragma once

#include <cstdint>
#include <string>

// The program's version: "major.minor.release.build" from the build, the build number on its own (what the
// update check compares) and the version of the gate set in the gates database (set when it is opened).
struct TVersion {
    std::string VersionText;
    int32_t VersionNumber = 0;
    int32_t GatesVersion = 0;
};

extern TVersion GlobalVersion;

void ReadVersion();
