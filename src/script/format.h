#pragma once

#include "core/variant.h"

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// Regional settings of a Russian Windows system. Gate scripts were written against them, so they hold
// whatever the host's locale says. Texts are Windows-1251.
namespace Regional {
constexpr char DecimalSeparator = ',';
constexpr char ThousandSeparator = '\xA0'; // no-break space
constexpr char DateSeparator = '.';
constexpr char TimeSeparator = ':';
constexpr int CurrencyDecimals = 2;
const std::string& CurrencyString(); // "р."
} // namespace Regional

// The formatting error of the platform: an invalid directive or an argument that does not fit it.
class EFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The platform's float-to-text kinds.
enum class FloatFormat { General, Exponent, Fixed, Number, Currency };

// A real as text: General and Exponent count `precision` significant digits (at most 18) and write at least
// `digits` exponent digits (Exponent only); Fixed, Number and Currency write `digits` decimals.
std::string FloatToText(double value, FloatFormat format, int precision, int digits);

// The platform's Format: "%" [index ":"] ["-"] [width] ["." precision] type, types d u x s f e g n m p and
// "%%". Index, width and precision may be "*" (taken from the arguments). Integers go with d, u, x; reals
// and dates with e, f, g, n, m; texts with s. Raises EFormatError otherwise.
std::string Format(std::string_view format, const std::vector<Variant>& args);
