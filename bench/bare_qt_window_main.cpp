// The start-up benchmark's baseline: a Qt program that shows one empty window and ends, reporting the
// moment it was shown the same way the program does.
#include <QApplication>
#include <QMainWindow>
#include <QTimer>

#include <iostream>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle("bare");
    window.resize(640, 480);
    window.show();
    std::cerr << "zelnoria: main window shown" << std::endl;
    QTimer::singleShot(0, &app, &QCoreApplication::quit);
    return app.exec();
}
