#pragma once

#include <string>
#include <string_view>

// Numbers are kept as digits only. A number format is three decimal counts joined by "." ("1.3.7"): the lengths
// of the country part, the operator-code (DEF) part and the subscriber part.

// Part numbers of ExtractPhonePart.
constexpr int ppCountry = 0;
constexpr int ppDef = 1;
constexpr int ppNumber = 2;

// Only the characters "0" to "9", in order.
std::string DigitsOnly(std::string_view text);
// The trimmed text between the first "[" and the next "]"; empty when either bracket is missing.
std::string BracketPart(std::string_view text);
// An entry "Name [number]": name = trimmed text before the first "[", phone = trimmed text up to the next "]"
// (to the end when there is no "]"). Without "[" both are empty and the result is false.
bool SplitNameAndPhone(std::string_view text, std::string& name, std::string& phone);

// Part 0, 1 or 2 of the number cut by the format; any other part gives the empty text.
std::string ExtractPhonePart(std::string_view number, std::string_view format, int part);
// True when the counts of the format add up to the number's length.
bool PhoneMatchesFormat(std::string_view number, std::string_view format);
// Display form "+7 000 123-45-67"; "+" and the bare number when the format is empty or does not fit the number,
// or when formatted is false.
std::string FormatPhone(std::string_view number, std::string_view format, bool formatted);
// As above, formatted as the setting Interface\FormatPhones says.
std::string FormatPhone(std::string_view number, std::string_view format);
// "Name [+7 000 123-45-67]"; the formatted number alone without a name, the name alone without a number.
std::string FormatNameAndPhone(std::string_view name, std::string_view number, std::string_view format);
