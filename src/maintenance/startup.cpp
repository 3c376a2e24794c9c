#include "maintenance/startup.h"

#include "core/command_line.h"
#include "core/encoding.h"
#include "core/paths.h"
#include "core/random.h"
#include "maintenance/gate_import.h"
#include "storage/databases.h"

#include <filesystem>
#include <iostream>
#include <system_error>

TProfile::TProfile() : settings_(std::make_unique<TIniKeyStore>()), placement_(std::make_unique<TIniKeyStore>()) {
    placement_->AddSubStore("Configuration", settings_.get());
}

TProfile::~TProfile() {
    try {
        CloseDataFiles();
    } catch (const std::exception& e) {
        std::cerr << "zelnoria: closing the databases failed: " << toUtf8(e.what()) << "\n";
    }
    if (GlobalOptions == options_.get()) GlobalOptions = nullptr;
    options_.reset();
    try {
        if (storesOpen_) FlushStores();
    } catch (const std::exception& e) {
        std::cerr << "zelnoria: writing the settings failed: " << toUtf8(e.what()) << "\n";
    }
}

void TProfile::ProcessProfileSwitch(const std::vector<std::string>& args) {
    for (const std::string& folder : SwitchValues(args, "p"))
        SetDataFolder(folder);
}

void TProfile::OpenStores() {
    placement_->SetFileName(GlobalPaths.DataFolder + "Placemnt.ini");
    settings_->SetFileName(GlobalPaths.DataFolder + "Zelnoria.ini");
    storesOpen_ = true;
}

void TProfile::CreateOptions() {
    if (GlobalOptions == options_.get()) GlobalOptions = nullptr;
    options_ = std::make_unique<TOptions>(placement_.get(), true, "Configuration\\");
    GlobalOptions = options_.get();
}

void TProfile::OpenDataFiles() {
    OpenDatabases(GlobalPaths.DataFolder + DatabaseFileName, GlobalPaths.DataFolder + GatesFileName);
}

void TProfile::CloseDataFiles() {
    CloseDatabases();
}

void TProfile::FlushStores() {
    placement_->Flush();
    settings_->Flush();
}

void TProfile::OpenWithoutWindow(const std::string& folder) {
    if (!folder.empty()) SetDataFolder(folder);
    OpenStores();
    CreateOptions();
    OpenDataFiles();
}

void SeedRandomGenerator() {
    Randomize();
}

void ClearUpdateFolder() {
    std::error_code ec;
    const std::filesystem::path folder = NativePath(GlobalPaths.DataFolder + "Update");
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        std::error_code fileEc;
        if (!entry.is_directory(fileEc)) std::filesystem::remove(entry.path(), fileEc);
    }
}

void ProcessImportSwitches(const std::vector<std::string>& args) {
    for (const TCommandLineSwitch& s : ParseCommandLine(args)) {
        if (s.Letters == "ig") ImportSwitchFile(s.Value, false);
        if (s.Letters == "il") ImportSwitchFile(s.Value, true);
    }
}

void ImportStartupGateFile() {
    const std::string path = GlobalPaths.DataFolder + "ImportGate.xml";
    std::error_code ec;
    if (std::filesystem::exists(NativePath(path), ec)) ImportSwitchFile(path, false);
}
