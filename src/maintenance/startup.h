#pragma once

#include "core/ini_store.h"
#include "core/options.h"

#include <memory>
#include <string>
#include <vector>

// What start-up builds over the data folder and shut-down takes down again: the window-placement store
// "Placemnt.ini", the settings store "Zelnoria.ini", the settings object GlobalOptions over them and the
// databases. The main window and the command-line front both open their profile through it, so they see
// the same files in the same way. Texts are Windows-1251.
class TProfile {
public:
    TProfile();
    // Closes the databases, releases GlobalOptions and writes both stores; errors here are swallowed,
    // since shut-down has nobody left to tell.
    ~TProfile();
    TProfile(const TProfile&) = delete;
    TProfile& operator=(const TProfile&) = delete;

    // File names relative to the data folder.
    std::string DatabaseFileName = "Zelnoria.db3";
    std::string GatesFileName = "Gates.db3";

    // Every "p" switch in turn moves the data folder (SetDataFolder); raises EPathError.
    static void ProcessProfileSwitch(const std::vector<std::string>& args);
    // Points both stores at their files in the data folder and reads them.
    void OpenStores();
    // Creates GlobalOptions over the placement store with the root "Configuration\", all defaults registered.
    void CreateOptions();
    // Opens the main and the gates database of the data folder; a second call does nothing.
    void OpenDataFiles();
    void CloseDataFiles();
    // Writes both stores to disk (creating the data folder when it has gone).
    void FlushStores();

    TIniKeyStore& PlacementStore() { return *placement_; }
    TIniKeyStore& OptionsStore() { return *settings_; }
    TOptions* Options() const { return options_.get(); }
    bool StoresOpen() const { return storesOpen_; }

    // The steps that open a profile for tools that show no window: the data folder moved to folder when
    // it is not empty, the stores, GlobalOptions and the databases. InitPaths must have run.
    void OpenWithoutWindow(const std::string& folder);

private:
    std::unique_ptr<TIniKeyStore> settings_;
    std::unique_ptr<TIniKeyStore> placement_;
    std::unique_ptr<TOptions> options_;
    bool storesOpen_ = false;
};

// Seeds the program's pseudo-random generator from the clock.
void SeedRandomGenerator();
// Deletes every file (not the folders) in the data folder's "Update" folder: leftovers of downloads.
void ClearUpdateFolder();
// The "ig" and "il" switches, in order, each imported without the version test; a file that fails is
// reported through the gate import's error sink and the next one is read.
void ProcessImportSwitches(const std::vector<std::string>& args);
// "ImportGate.xml" in the data folder, imported (no version test) at every start while it is there.
void ImportStartupGateFile();
