#include "app/main_window.h"
#include "core/options.h"
#include "core/paths.h"
#include "core/secret_store.h"
#include "storage/databases.h"
#include "support/temp_dir.h"
#include "text/translit.h"

#include <QApplication>
#include <QtTest>

#include <fstream>

namespace fs = std::filesystem;

class MainWindowTest : public QObject {
    Q_OBJECT

private:
    TempDir tmp_;
    std::string profile(const std::string& name) const { return (tmp_ / name).string(); }

private slots:
    void initTestCase() {
        qputenv("ZELNORIA_AUTOCLOSE_BOXES", "1");
        qputenv("APPDATA", QByteArray::fromStdString((tmp_ / "appdata").string()));
        SetSecretKeyFile(tmp_ / "keys" / "secret.key");
        fs::create_directories(tmp_ / "bin");
        InitPaths((tmp_ / "bin").string());
    }

    void startUpOpensTheProfileAndShutDownReleasesIt() {
        {
            TSMSFrm window({"-p" + profile("first")});
            QCOMPARE(window.windowTitle(), QString::fromUtf8("Zelnoria - Отправка SMS/MMS сообщений"));
            QCOMPARE(window.objectName(), QString("SMSFrm"));
            QVERIFY(!window.Terminating());
            QVERIFY(GlobalOptions != nullptr);
            QVERIFY(static_cast<bool>(GlobalDatabase));
            QCOMPARE(QString::fromStdString(GlobalPaths.DataFolder), QString::fromStdString(profile("first") + "/"));
            QVERIFY(fs::exists(tmp_ / "first" / "Zelnoria.ini"));
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
        }
        QVERIFY(GlobalOptions == nullptr);
        QVERIFY(!GlobalDatabase);
        QVERIFY(fs::exists(tmp_ / "first" / "Zelnoria.db3"));
        QVERIFY(fs::exists(tmp_ / "first" / "Gates.db3"));
    }

    void windowPlacementComesBackAtTheNextStart() {
        const QRect kept(40, 50, 700, 520);
        {
            TSMSFrm window({"-p" + profile("placement")});
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            window.setGeometry(kept);
            QTRY_COMPARE(window.geometry().size(), kept.size());
        }
        TSMSFrm window({"-p" + profile("placement")});
        QCOMPARE(window.geometry().size(), kept.size());
        QCOMPARE(window.geometry().topLeft(), kept.topLeft());
    }

    void failingStartUpStepIsReportedAndTheWindowStillOpens() {
        std::ofstream(tmp_ / "plain-file") << "x";
        TSMSFrm window({"-p" + profile("plain-file") + "/sub"});
        QVERIFY(!window.Terminating());
        QVERIFY(GlobalOptions == nullptr); // the steps after the failing one were skipped
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }

    void transliterationTablesLiveFromStartUpToShutDown() {
        fs::create_directories(tmp_ / "tables" / "Translit");
        std::ofstream(tmp_ / "tables" / "Translit" / "lat.ttb") << "[General]\nName=Lat\n[Table]\n%C0=A\n";
        {
            TSMSFrm window({"-p" + profile("tables")});
            QCOMPARE(TTranslit::Count(), 1);
            QCOMPARE(QString::fromStdString(TTranslit::Table(0).Name), QString("Lat"));
        }
        QCOMPARE(TTranslit::Count(), 0);
    }

    void settingsAreAppliedAndWrittenAtStartUp() {
        fs::create_directories(tmp_ / "applied");
        std::ofstream(tmp_ / "applied" / "Zelnoria.ini") << "[General]\nFirstRunDone=TRUE\nbroken line\n";
        TSMSFrm window({"-p" + profile("applied")});
        QVERIFY(GlobalOptions->ReadBool("General\\FirstRunDone"));
        QVERIFY(GlobalOptions->ReadBool("Interface\\OneInstance"));
        QVERIFY(static_cast<bool>(GlobalDatabase));
    }
};

QTEST_MAIN(MainWindowTest)
#include "main_window_qtest.moc"
