#include "app/main_window.h"

#include "app/message_box.h"
#include "app/single_instance.h"
#include "core/encoding.h"
#include "core/paths.h"
#include "core/qt_text.h"
#include "maintenance/gate_import.h"
#include "text/translit.h"

#include <QCoreApplication>
#include <QScreen>
#include <QStatusBar>

#include <filesystem>
#include <iostream>

namespace {

// The placement store keeps the window under its own name, as "SMSFrm\Left" and so on.
const std::string kPlacementPath = "SMSFrm\\";

QStringList toQStringList(const std::vector<std::string>& args) {
    QStringList list;
    for (const auto& a : args)
        list << toQString(a);
    return list;
}

} // namespace

TSMSFrm::TSMSFrm(std::vector<std::string> arguments, QWidget* parent)
    : QMainWindow(parent), arguments_(std::move(arguments)), profile_(std::make_unique<TProfile>()) {
    setObjectName("SMSFrm");
    setWindowTitle(QString::fromUtf8("Zelnoria - Отправка SMS/MMS сообщений"));
    setCentralWidget(new QWidget(this));
    statusBar();
    resize(640, 480);
    FormCreate();
}

TSMSFrm::~TSMSFrm() {
    FormDestroy();
}

void TSMSFrm::FormCreate() {
    try {
        SeedRandomGenerator();
        // Before the command line is read, so it works on the data folder InitPaths derived.
        ClearUpdateFolder();
        profile_->ProcessProfileSwitch(arguments_);
        profile_->OpenStores();
        RestorePlacement();
        profile_->CreateOptions();
        ApplySingleInstance();
        if (terminating_) return;
        if (GlobalOptions->ReadBool("General\\FirstRunDone")) {
            ChainGatesCheck = true;
            CheckUpdates(false, false);
            OpenDataFiles();
        } else {
            FirstRun();
            if (terminating_) return;
        }
        TTranslit::LoadTables();
        SentThisSession = 0;
        ApplySettings();
        if (terminating_) return;
        SetImportErrorSink([this](const std::string& message) { ShowMessageBox(this, "Zelnoria", message); });
        ProcessImportSwitches(arguments_);
        ImportStartupGateFile();
    } catch (const std::exception& e) {
        ShowExceptionBox(this, e.what());
    }
}

void TSMSFrm::FormDestroy() {
    try {
        if (profile_->StoresOpen() && !terminating_) StorePlacement();
    } catch (const std::exception& e) {
        std::cerr << "zelnoria: keeping the window placement failed: " << toUtf8(e.what()) << "\n";
    }
    instance_.reset();
    SetImportErrorSink({});
    TTranslit::FreeTables();
    // Closes the databases, releases GlobalOptions and writes both stores.
    profile_.reset();
}

void TSMSFrm::FirstRun() {
    // The first-run window opens the databases itself and then marks the first run done. Until that
    // window is part of the program, the databases open here and the mark stays unset, so the window
    // still gets its turn once it exists.
    OpenDataFiles();
}

void TSMSFrm::OpenDataFiles() {
    profile_->OpenDataFiles();
}

void TSMSFrm::CheckUpdates(bool gatesOnly, bool forced) {
    // The update checks join here with the update subsystem.
}

void TSMSFrm::ApplySettings() {
    profile_->FlushStores();
    ApplySingleInstance();
}

void TSMSFrm::ApplySingleInstance() {
    if (!instance_) {
        instance_ = std::make_unique<TSingleInstance>(toQString(GlobalPaths.DataFolder));
        connect(instance_.get(), &TSingleInstance::AnotherInstanceStarted, this, &TSMSFrm::BringToFront);
    }
    if (!instance_->SetActive(GlobalOptions->ReadBool("Interface\\OneInstance"), toQStringList(arguments_)))
        terminate(0);
}

void TSMSFrm::terminate(int exitCode) {
    terminating_ = true;
    exitCode_ = exitCode;
    if (isVisible()) QCoreApplication::exit(exitCode);
}

void TSMSFrm::BringToFront() {
    if (isMinimized()) showNormal();
    show();
    raise();
    activateWindow();
}

void TSMSFrm::RestorePlacement() {
    TIniKeyStore& store = profile_->PlacementStore();
    const int w = store.ReadInteger(kPlacementPath + "Width", 0);
    const int h = store.ReadInteger(kPlacementPath + "Height", 0);
    if (w <= 0 || h <= 0) return;
    QRect r(store.ReadInteger(kPlacementPath + "Left", 0), store.ReadInteger(kPlacementPath + "Top", 0), w, h);
    // A window kept on a screen that is gone comes back where it can be seen.
    if (QScreen* screen = this->screen(); screen && !screen->availableVirtualGeometry().intersects(r))
        r.moveTopLeft(screen->availableGeometry().topLeft());
    setGeometry(r);
    if (store.ReadBool(kPlacementPath + "Maximized", false)) setWindowState(windowState() | Qt::WindowMaximized);
}

void TSMSFrm::StorePlacement() {
    TIniKeyStore& store = profile_->PlacementStore();
    const QRect r = isMaximized() ? normalGeometry() : geometry();
    store.WriteInteger(kPlacementPath + "Left", r.x());
    store.WriteInteger(kPlacementPath + "Top", r.y());
    store.WriteInteger(kPlacementPath + "Width", r.width());
    store.WriteInteger(kPlacementPath + "Height", r.height());
    store.WriteBool(kPlacementPath + "Maximized", isMaximized());
}
