#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow w;
    w.setWindowTitle(QString::fromUtf8("Zelnoria - Отправка SMS/MMS сообщений"));
    w.show();
    return app.exec();
}
