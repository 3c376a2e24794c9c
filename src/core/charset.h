#pragma once

#include <string>
#include <string_view>

// Conversion between the program's Windows-1251 text and a named charset ("windows-1251", "UTF-8", "KOI8-R",
// ... without regard to case). An empty or unknown name is ISO-8859-1. Never fails: what the target cannot
// hold becomes "?".
std::string ConvertFromEncoding(std::string_view text, std::string_view charset);
std::string ConvertToEncoding(std::string_view text, std::string_view charset);
