#include "core/version.h"

#include "core/build_version.h"

#include <string>

TVersion GlobalVersion;

void ReadVersion() {
    GlobalVersion.VersionText = std::to_string(ZELNORIA_VERSION_MAJOR) + "." + std::to_string(ZELNORIA_VERSION_MINOR) +
                                "." + std::to_string(ZELNORIA_VERSION_RELEASE) + "." +
                                std::to_string(ZELNORIA_VERSION_BUILD);
    GlobalVersion.VersionNumber = ZELNORIA_VERSION_BUILD;
}
