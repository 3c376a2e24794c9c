#pragma once

#include <array>
#include <string>
#include <string_view>

namespace detail {
constexpr std::array<char, 161> makeNonAsciiChar() {
    std::array<char, 161> a{};
    int n = 0;
    for (int c = 0; c < 32; ++c)
        a[n++] = static_cast<char>(c);
    for (int c = 127; c < 256; ++c)
        a[n++] = static_cast<char>(c);
    return a;
}
constexpr std::array<char, 174> makeURLSpecialChar() {
    std::array<char, 174> a{};
    constexpr std::string_view head = "<>\"%{}|\\^~[]`";
    int n = 0;
    for (char c : head)
        a[n++] = c;
    for (char c : makeNonAsciiChar())
        a[n++] = c;
    return a;
}
inline constexpr std::array<char, 161> kNonAsciiChar = makeNonAsciiChar();
inline constexpr std::array<char, 174> kURLSpecialChar = makeURLSpecialChar();
} // namespace detail

// Character sets for escaping form fields.
inline constexpr std::string_view URLFullSpecialChar = ";/?:@=&#+";
// Bytes 0 to 31 and 127 to 255, ascending.
inline constexpr std::string_view NonAsciiChar{detail::kNonAsciiChar.data(), detail::kNonAsciiChar.size()};
// <>"%{}|\^~[]` followed by NonAsciiChar.
inline constexpr std::string_view URLSpecialChar{detail::kURLSpecialChar.data(), detail::kURLSpecialChar.size()};

// Every byte of text found in chars becomes "%" and two upper-case hex digits; the rest is copied.
std::string EncodeFormElemEx(std::string_view text, std::string_view chars);
// EncodeFormElemEx with URLFullSpecialChar: spaces, "%" and high bytes pass unchanged.
std::string EncodeFormElem(std::string_view text);
std::string ConvertAndEncodeFormElem(std::string_view text, std::string_view charset);
std::string ConvertAndEncodeFormElemEx(std::string_view text, std::string_view charset, std::string_view chars);
// "%" and two hex digits become that byte; another "%" stays, except that a "%" among the last two characters
// ends the text. "+" stays as it is.
std::string PercentDecode(std::string_view text);
// "+" becomes a space, then "%" and two hex digits become that byte; another "%" stays, except that a "%" among
// the last two characters ends the text.
std::string DecodeFormElem(std::string_view text);
