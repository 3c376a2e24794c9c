#include "script/format.h"

#include "core/encoding.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

const std::string& Regional::CurrencyString() {
    static const std::string s = fromUtf8("р.");
    return s;
}

namespace {

// A real as the decimal digits of 0.d1d2d3... x 10^exponent; no digits for zero.
struct Decimal {
    bool negative = false;
    int exponent = 0;
    std::string digits;
};

constexpr int kMaxDigits = 18;
constexpr int kExactDigits = 40;
constexpr int kMaxWidth = 1 << 20;

// `keep` significant digits are kept; when keepDecimals is set, keep counts the digits after the point.
Decimal toDecimal(double value, int keep, bool keepDecimals) {
    Decimal d;
    if (value == 0.0) return d;
    // Digits well beyond the ones kept, so that rounding at the last kept digit sees the exact value and
    // no digit is rounded twice.
    char buf[96];
    std::snprintf(buf, sizeof buf, "%.*e", kExactDigits - 1, std::fabs(value));
    std::string all;
    const char* p = buf;
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9') all += *p;
    int exp10 = std::atoi(p + 1) + 1;
    int count = keepDecimals ? exp10 + keep : keep;
    if (count > kMaxDigits) count = kMaxDigits;
    if (count < 0) return d;
    std::string digits = all.substr(0, static_cast<size_t>(count));
    // Rounding is half away from zero on the decimal digits, as the platform does.
    if (all[static_cast<size_t>(count)] >= '5') {
        int i = count - 1;
        while (i >= 0 && digits[static_cast<size_t>(i)] == '9')
            digits[static_cast<size_t>(i--)] = '0';
        if (i < 0) {
            digits.insert(digits.begin(), '1');
            ++exp10;
            if (!keepDecimals || static_cast<int>(digits.size()) > kMaxDigits) digits.pop_back();
        } else {
            ++digits[static_cast<size_t>(i)];
        }
    }
    while (!digits.empty() && digits.back() == '0')
        digits.pop_back();
    if (digits.empty()) return d;
    d.negative = value < 0;
    d.exponent = exp10;
    d.digits = digits;
    return d;
}

char digitAt(const Decimal& d, int i) {
    return i >= 0 && i < static_cast<int>(d.digits.size()) ? d.digits[static_cast<size_t>(i)] : '0';
}

std::string integerPart(const Decimal& d, bool thousands) {
    std::string s;
    if (d.exponent <= 0) return "0";
    for (int i = 0; i < d.exponent; ++i) {
        if (thousands && i > 0 && (d.exponent - i) % 3 == 0) s += Regional::ThousandSeparator;
        s += digitAt(d, i);
    }
    return s;
}

std::string fixedDigits(const Decimal& d, int decimals, bool thousands) {
    std::string s = integerPart(d, thousands);
    if (decimals > 0) {
        s += Regional::DecimalSeparator;
        for (int i = 0; i < decimals; ++i)
            s += digitAt(d, d.exponent + i);
    }
    return s;
}

std::string exponentText(int exponent, int minDigits, bool plusSign) {
    std::string digits = std::to_string(std::abs(exponent));
    while (static_cast<int>(digits.size()) < minDigits)
        digits.insert(digits.begin(), '0');
    return std::string("E") + (exponent < 0 ? "-" : (plusSign ? "+" : "")) + digits;
}

std::string generalText(const Decimal& d, int precision) {
    if (d.digits.empty()) return "0";
    std::string s = d.negative ? "-" : "";
    if (d.exponent > precision || d.exponent < -4) {
        s += d.digits[0];
        if (d.digits.size() > 1) s += Regional::DecimalSeparator + d.digits.substr(1);
        return s + exponentText(d.exponent - 1, 0, false);
    }
    if (d.exponent <= 0) {
        s += "0";
        s += Regional::DecimalSeparator;
        s.append(static_cast<size_t>(-d.exponent), '0');
        return s + d.digits;
    }
    s += integerPart(d, false);
    if (static_cast<int>(d.digits.size()) > d.exponent)
        s += Regional::DecimalSeparator + d.digits.substr(static_cast<size_t>(d.exponent));
    return s;
}

} // namespace

std::string FloatToText(double value, FloatFormat format, int precision, int digits) {
    if (std::isnan(value)) return "NAN";
    if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
    if (precision > kMaxDigits) precision = kMaxDigits;
    if (precision < 1) precision = 1;
    switch (format) {
    case FloatFormat::General:
        return generalText(toDecimal(value, precision, false), precision);
    case FloatFormat::Exponent: {
        Decimal d = toDecimal(value, precision, false);
        std::string s = d.negative ? "-" : "";
        s += digitAt(d, 0);
        s += Regional::DecimalSeparator;
        for (int i = 1; i < std::max(precision, 2); ++i)
            s += digitAt(d, i);
        return s + exponentText(d.digits.empty() ? 0 : d.exponent - 1, digits, true);
    }
    case FloatFormat::Fixed:
    case FloatFormat::Number:
    case FloatFormat::Currency: {
        if (digits > kMaxDigits) digits = kMaxDigits;
        if (digits < 0) digits = 0;
        // A value with more integer digits than the precision is written in scientific form.
        Decimal whole = toDecimal(value, precision, false);
        if (whole.exponent > precision) return generalText(whole, precision);
        Decimal d = toDecimal(value, digits, true);
        std::string s = fixedDigits(d, digits, format != FloatFormat::Fixed);
        if (format == FloatFormat::Currency) s += " " + Regional::CurrencyString();
        return d.negative ? "-" + s : s;
    }
    }
    return {};
}

namespace {

class Formatter {
public:
    Formatter(std::string_view format, const std::vector<Variant>& args) : fmt_(format), args_(args) {}

    std::string run() {
        std::string out;
        size_t i = 0;
        while (i < fmt_.size()) {
            size_t next = fmt_.find('%', i);
            if (next == std::string_view::npos) {
                out.append(fmt_.substr(i));
                break;
            }
            out.append(fmt_.substr(i, next - i));
            i = next + 1;
            if (i < fmt_.size() && fmt_[i] == '%') {
                out += '%';
                ++i;
                continue;
            }
            out += directive(i);
        }
        return out;
    }

private:
    [[noreturn]] void invalid() const {
        throw EFormatError("Format '" + std::string(fmt_) + "' invalid or incompatible with argument");
    }

    const Variant& nextArg() {
        if (argIndex_ >= args_.size()) throw EFormatError("No argument for format '" + std::string(fmt_) + "'");
        return args_[argIndex_++];
    }

    // Digits or "*"; -1 when neither is there.
    int number(size_t& i) {
        if (i < fmt_.size() && fmt_[i] == '*') {
            ++i;
            const Variant& v = nextArg();
            if (!v.isOrdinal()) invalid();
            // A width taken from a script's arguments must not make a text the program cannot hold.
            if (v.rawInt() > kMaxWidth) invalid();
            return v.rawInt() < 0 ? -1 : static_cast<int>(v.rawInt());
        }
        if (i >= fmt_.size() || fmt_[i] < '0' || fmt_[i] > '9') return -1;
        int n = 0;
        while (i < fmt_.size() && fmt_[i] >= '0' && fmt_[i] <= '9') {
            n = n * 10 + (fmt_[i] - '0');
            if (n > kMaxWidth) invalid();
            ++i;
        }
        return n;
    }

    std::string directive(size_t& i) {
        bool left = false;
        int width = number(i);
        if (i < fmt_.size() && fmt_[i] == ':') {
            ++i;
            if (width < 0) invalid();
            argIndex_ = static_cast<size_t>(width);
            width = -1;
        }
        if (i < fmt_.size() && fmt_[i] == '-') {
            left = true;
            ++i;
        }
        if (width < 0) width = number(i);
        int precision = -1;
        if (i < fmt_.size() && fmt_[i] == '.') {
            ++i;
            precision = number(i);
            if (precision < 0) precision = 0;
        }
        if (i >= fmt_.size()) invalid();
        char type = upperCharAnsi(fmt_[i++]);
        std::string text = convert(type, precision, nextArgFor(type));
        if (width > static_cast<int>(text.size())) {
            std::string pad(static_cast<size_t>(width) - text.size(), ' ');
            text = left ? text + pad : pad + text;
        }
        return text;
    }

    const Variant& nextArgFor(char type) {
        if (std::string_view("DUXSFEGNMP").find(type) == std::string_view::npos) invalid();
        return nextArg();
    }

    std::string convert(char type, int precision, const Variant& v) {
        switch (type) {
        case 'D':
        case 'U':
        case 'X': {
            if (!v.isOrdinal()) invalid();
            int64_t n = v.rawInt();
            std::string digits;
            bool negative = false;
            char buf[32];
            if (type == 'D') {
                negative = n < 0;
                std::snprintf(buf, sizeof buf, "%llu",
                              static_cast<unsigned long long>(negative ? 0 - static_cast<uint64_t>(n) : n));
            } else {
                // A negative 32-bit integer shows as its unsigned 32-bit value, as the platform's integers do.
                uint64_t u = v.type() == varInt64 ? static_cast<uint64_t>(n) : static_cast<uint32_t>(n);
                std::snprintf(buf, sizeof buf, type == 'U' ? "%llu" : "%llX", static_cast<unsigned long long>(u));
            }
            digits = buf;
            if (precision > static_cast<int>(digits.size()) && precision <= 64)
                digits.insert(0, static_cast<size_t>(precision) - digits.size(), '0');
            return negative ? "-" + digits : digits;
        }
        case 'S': {
            std::string s;
            if (v.isString())
                s = v.stringRef();
            else if (!v.isEmptyOrNull())
                invalid();
            if (precision >= 0 && precision < static_cast<int>(s.size())) s.resize(static_cast<size_t>(precision));
            return s;
        }
        case 'E':
        case 'F':
        case 'G':
        case 'N':
        case 'M': {
            if (!v.isFloat()) invalid();
            double d = v.rawDouble();
            if (type == 'E' || type == 'G') {
                if (precision < 0 || precision > 15) precision = 15;
                return FloatToText(d, type == 'E' ? FloatFormat::Exponent : FloatFormat::General, precision, 3);
            }
            if (precision < 0) precision = type == 'M' ? Regional::CurrencyDecimals : 2;
            FloatFormat f = type == 'F'   ? FloatFormat::Fixed
                            : type == 'N' ? FloatFormat::Number
                                          : FloatFormat::Currency;
            return FloatToText(d, f, kMaxDigits, precision);
        }
        case 'P': {
            if (!v.isObject() && !v.isEmptyOrNull()) invalid();
            char buf[32];
            std::snprintf(
                buf, sizeof buf, "%0*llX", static_cast<int>(sizeof(void*) * 2),
                static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(v.isObject() ? v.rawObject() : nullptr)));
            return buf;
        }
        }
        invalid();
    }

    std::string_view fmt_;
    const std::vector<Variant>& args_;
    size_t argIndex_ = 0;
};

} // namespace

std::string Format(std::string_view format, const std::vector<Variant>& args) {
    return Formatter(format, args).run();
}
