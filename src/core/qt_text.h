#pragma once

#include "core/encoding.h"

#include <QString>
#include <string>

// The widget and Qt boundary: QString holds Unicode, the program holds Windows-1251.
inline QString toQString(std::string_view cp1251) { return QString::fromUtf8(toUtf8(cp1251)); }
inline std::string fromQString(const QString& s) { return fromUtf8(s.toUtf8().toStdString()); }
