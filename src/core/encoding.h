#pragma once

#include <string>
#include <string_view>

// Text inside the program is Windows-1251. These convert at the boundaries that speak UTF-8
// (SQLite, widgets, file names, the terminal). Characters that Windows-1251 lacks become '?'.
std::string toUtf8(std::string_view cp1251);
std::string fromUtf8(std::string_view utf8);

// Code point of one Windows-1251 byte, and the byte of a code point (0 when it has none).
char32_t cp1251ToUnicode(unsigned char c);
int unicodeToCp1251(char32_t u);

// Case mapping and case-insensitive comparison of Windows-1251 text (Latin and Cyrillic letters),
// as the Russian locale of the program's home platform does it.
char upperCharAnsi(char c);
char lowerCharAnsi(char c);
std::string AnsiUpperCase(std::string_view s);
std::string AnsiLowerCase(std::string_view s);
int AnsiCompareText(std::string_view a, std::string_view b);
bool AnsiSameText(std::string_view a, std::string_view b);
