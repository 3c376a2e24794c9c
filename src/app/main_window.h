#pragma once

#include "maintenance/startup.h"

#include <QMainWindow>

#include <memory>
#include <string>
#include <vector>

class TSingleInstance;

// The main window. Its creation runs the start-up sequence and its destruction the shut-down sequence;
// it owns the profile (key stores, GlobalOptions, databases) for the whole run.
class TSMSFrm : public QMainWindow {
    Q_OBJECT
public:
    // arguments: the command line without the program name, in Windows-1251.
    explicit TSMSFrm(std::vector<std::string> arguments, QWidget* parent = nullptr);
    ~TSMSFrm() override;

    // Start-up found that this copy must end (another copy runs the profile); main returns ExitCode().
    bool Terminating() const { return terminating_; }
    int ExitCode() const { return exitCode_; }

    TProfile& Profile() { return *profile_; }

    void ApplySettings();
    void OpenDataFiles();
    void CheckUpdates(bool gatesOnly, bool forced);

    int SentThisSession = 0;
    bool ChainGatesCheck = false;
    bool ReportUpdates = false;
    bool ClosingForGood = false;

private:
    void FormCreate();
    void FormDestroy();
    void FirstRun();
    void ApplySingleInstance();
    void RestorePlacement();
    void StorePlacement();
    void BringToFront();
    void terminate(int exitCode);

    std::vector<std::string> arguments_;
    std::unique_ptr<TProfile> profile_;
    std::unique_ptr<TSingleInstance> instance_;
    bool terminating_ = false;
    int exitCode_ = 0;
};
