#include "app/message_box.h"

#include "core/encoding.h"
#include "core/qt_text.h"
#include "core/text_utils.h"

#include <QMessageBox>
#include <QTimer>

#include <cstdlib>
#include <iostream>

namespace {

void showBox(QWidget* parent, QMessageBox::Icon icon, const std::string& caption, const std::string& text) {
    QMessageBox box(icon, toQString(caption), toQString(DisplayLineBreaks(text)), QMessageBox::Ok, parent);
    if (std::getenv("ZELNORIA_AUTOCLOSE_BOXES")) {
        std::cerr << "message box [" << toUtf8(caption) << "]: " << toUtf8(DisplayLineBreaks(text)) << std::endl;
        QTimer::singleShot(0, &box, &QMessageBox::accept);
    }
    box.exec();
}

} // namespace

void ShowMessageBox(QWidget* parent, const std::string& caption, const std::string& text) {
    showBox(parent, QMessageBox::Information, caption, text);
}

void ShowErrorBox(QWidget* parent, const std::string& caption, const std::string& text) {
    showBox(parent, QMessageBox::Critical, caption, text);
}

void ShowExceptionBox(QWidget* parent, const std::string& message) {
    ShowErrorBox(parent, fromUtf8("Ошибка"), message);
}
