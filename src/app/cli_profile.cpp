#include "app/cli_command.h"
#include "core/encoding.h"
#include "core/paths.h"
#include "core/version.h"
#include "maintenance/startup.h"

#include <filesystem>
#include <iostream>

namespace {

int runProfile(const std::vector<std::string>& args) {
    if (!args.empty()) {
        std::cerr << "zelnoria-cli: profile takes no arguments\n";
        return 2;
    }
    TProfile& profile = cliProfile();
    auto present = [](const std::string& file) {
        std::error_code ec;
        return std::filesystem::exists(NativePath(file), ec) ? "" : " (missing)";
    };
    const std::string db = GlobalPaths.DataFolder + profile.DatabaseFileName;
    const std::string gates = GlobalPaths.DataFolder + profile.GatesFileName;
    std::cout << "version: " << GlobalVersion.VersionText << "\n"
              << "program folder: " << toUtf8(GlobalPaths.ProgramFolder) << "\n"
              << "data folder: " << toUtf8(GlobalPaths.DataFolder) << "\n"
              << "transliteration folder: " << toUtf8(GlobalPaths.TranslitFolder) << "\n"
              << "main database: " << toUtf8(db) << present(db) << "\n"
              << "gates database: " << toUtf8(gates) << present(gates) << "\n"
              << "gates version: " << GlobalVersion.GatesVersion << "\n";
    return 0;
}

const CliRegistrar registrar({"profile", "profile", "open the profile and show its folders and files", runProfile});

} // namespace
