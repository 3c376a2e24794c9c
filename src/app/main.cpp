#include "app/main_window.h"
#include "app/message_box.h"
#include "core/encoding.h"
#include "core/paths.h"
#include "core/qt_text.h"
#include "core/version.h"

#include <QApplication>
#include <QTimer>

#include <cstdlib>
#include <iostream>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    try {
        InitPaths();
    } catch (const std::exception& e) {
        std::cerr << "zelnoria: " << toUtf8(e.what()) << "\n";
        ShowErrorBox(nullptr, fromUtf8("Ошибка"), fromUtf8("Невозможно инициализировать настройки"));
        return 1;
    }
    ReadVersion();

    std::vector<std::string> arguments;
    const QStringList qargs = QCoreApplication::arguments();
    for (qsizetype i = 1; i < qargs.size(); ++i)
        arguments.push_back(fromQString(qargs[i]));

    TSMSFrm window(std::move(arguments));
    if (window.Terminating()) return window.ExitCode();
    window.show();
    // Automated runs (tests, the start-up benchmark) end the program this long after the window is shown.
    if (const char* ms = std::getenv("ZELNORIA_QUIT_AFTER_SHOWN_MS")) {
        std::cerr << "zelnoria: main window shown" << std::endl;
        QTimer::singleShot(std::atoi(ms), &app, &QCoreApplication::quit);
    }
    return app.exec();
}
