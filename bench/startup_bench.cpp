// From process start to the main window shown: the program on a profile with 10 000 contacts and
// 100 000 history rows, against a bare Qt program that shows an empty window.
#include "core/encoding.h"
#include "core/paths.h"
#include "storage/databases.h"
#include "support/temp_dir.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>

#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>

namespace {

constexpr int kContacts = 10000;
constexpr int kHistoryRows = 100000;

struct BenchProfile {
    TempDir dir;
    std::string folder;

    BenchProfile() {
        folder = PathText(dir.path() / "profile" / "");
        std::filesystem::create_directories(dir.path() / "profile");
        OpenDatabases(folder + DefaultDatabaseFileName, folder + DefaultGatesFileName);
        TSQLiteDatabase& db = GlobalDatabase.Get();
        db.BeginTransaction();
        for (int i = 0; i < kContacts; ++i) {
            db.BindText(":name", fromUtf8("Контакт ") + std::to_string(i));
            db.BindText(":phone", "7901" + std::to_string(1000000 + i));
            db.Exec("INSERT INTO PhoneBook (Name, Phone, ID_GROUP) VALUES (:name, :phone, 0)");
        }
        for (int i = 0; i < kHistoryRows; ++i) {
            db.BindInteger(":dt", 1259625600 + i * 60);
            db.BindText(":phone", "7901" + std::to_string(1000000 + i % kContacts));
            db.BindText(":gate", "Gate " + std::to_string(i % 20));
            db.BindText(":msg", fromUtf8("Привет, это сообщение номер ") + std::to_string(i));
            db.Exec("INSERT INTO History (DATETIME, Phone, GateName, Message, DeliveryStatus) "
                    "VALUES (:dt, :phone, :gate, :msg, 1)");
        }
        db.Commit();
        CloseDatabases();
        // A profile past its first run, so start-up takes its everyday path.
        std::ofstream(dir.path() / "profile" / "Zelnoria.ini") << "[General]\nFirstRunDone=TRUE\n";
    }
};

BenchProfile& benchProfile() {
    static BenchProfile profile;
    return profile;
}

// Starts the program and returns the seconds until it reports its window shown; then lets it end.
double timeToWindowShown(const QString& program, const QStringList& args) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("ZELNORIA_QUIT_AFTER_SHOWN_MS", "0");
    env.insert("ZELNORIA_AUTOCLOSE_BOXES", "1");
    env.insert("APPDATA", QString::fromStdString((benchProfile().dir.path() / "appdata").string()));
    env.insert("XDG_DATA_HOME", QString::fromStdString((benchProfile().dir.path() / "data-home").string()));
    process.setProcessEnvironment(env);
    QElapsedTimer timer;
    timer.start();
    process.setReadChannel(QProcess::StandardError);
    process.start(program, args);
    QByteArray err;
    double seconds = -1;
    while (seconds < 0 && process.waitForReadyRead(30000)) {
        err += process.readAllStandardError();
        if (err.contains("main window shown")) seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    }
    process.waitForFinished(30000);
    err += process.readAllStandardError();
    // A start-up that reported an error took a shorter path and would flatter the figure.
    if (err.contains("message box")) throw std::runtime_error("start-up reported an error: " + err.toStdString());
    if (seconds < 0) throw std::runtime_error("the program did not show its window: " + err.toStdString());
    return seconds;
}

void BM_StartupWithLargeProfile(benchmark::State& state) {
    const QStringList args = {QString::fromStdString("-p" + toUtf8(benchProfile().folder))};
    for (auto _ : state)
        state.SetIterationTime(timeToWindowShown(ZEL_GUI_PATH, args));
    state.counters["contacts"] = kContacts;
    state.counters["history"] = kHistoryRows;
}

void BM_BareQtWindow(benchmark::State& state) {
    benchProfile();
    for (auto _ : state)
        state.SetIterationTime(timeToWindowShown(ZEL_BARE_QT_PATH, {}));
}

} // namespace

BENCHMARK(BM_BareQtWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_StartupWithLargeProfile)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

BENCHMARK_MAIN();
