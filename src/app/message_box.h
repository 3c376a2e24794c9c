#pragma once

#include <string>

class QWidget;

// The program's message boxes (texts in Windows-1251). When the environment holds ZELNORIA_AUTOCLOSE_BOXES
// (automated runs only), a box writes its caption and text to stderr and closes itself at once, so that
// nothing waits for a user who is not there.
void ShowMessageBox(QWidget* parent, const std::string& caption, const std::string& text);
void ShowErrorBox(QWidget* parent, const std::string& caption, const std::string& text);
// The standard box for an exception that left a command or a start-up step.
void ShowExceptionBox(QWidget* parent, const std::string& message);
