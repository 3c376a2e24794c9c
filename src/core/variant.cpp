#include "core/variant.h"

#include "core/encoding.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

[[noreturn]] void conversionError(uint16_t from, uint16_t to) {
    throw EVariantError("Could not convert variant of type (" + Variant::typeName(from) + ") into type (" +
                        Variant::typeName(to) + ")");
}

// Banker's rounding, as the platform rounds reals into integers; a real beyond the 64-bit range cannot be one.
int64_t roundedToInt64(double d, uint16_t from) {
    double r = std::nearbyint(d);
    if (!(r >= -9223372036854775808.0 && r < 9223372036854775808.0)) conversionError(from, varInt64);
    return static_cast<int64_t>(r);
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

} // namespace

void Variant::copyHeavy(const Variant& o) {
    s_ = o.s_;
    if (o.arr_) arr_ = std::make_unique<VarArrayData>(*o.arr_);
}

void Variant::moveHeavy(Variant& o) noexcept {
    s_ = std::move(o.s_);
    o.s_.clear();
    arr_ = std::move(o.arr_);
}

Variant& Variant::assignHeavy(const Variant& o) {
    if (this != &o) {
        type_ = o.type_;
        i_ = o.i_;
        s_ = o.s_;
        arr_ = o.arr_ ? std::make_unique<VarArrayData>(*o.arr_) : nullptr;
    }
    return *this;
}

Variant& Variant::moveAssignHeavy(Variant&& o) noexcept {
    if (this != &o) {
        type_ = o.type_;
        i_ = o.i_;
        s_ = std::move(o.s_);
        o.s_.clear();
        arr_ = std::move(o.arr_);
        o.type_ = varEmpty;
        o.i_ = 0;
    }
    return *this;
}

Variant Variant::Integer(int64_t value, uint16_t type) {
    Variant v(value);
    switch (type) {
    case varSmallint:
        v.i_ = static_cast<int16_t>(value);
        break;
    case varInteger:
        v.i_ = static_cast<int32_t>(value);
        break;
    case varShortInt:
        v.i_ = static_cast<int8_t>(value);
        break;
    case varByte:
        v.i_ = static_cast<uint8_t>(value);
        break;
    case varWord:
        v.i_ = static_cast<uint16_t>(value);
        break;
    case varLongWord:
        v.i_ = static_cast<uint32_t>(value);
        break;
    default:
        type = varInt64;
        break;
    }
    v.type_ = type;
    return v;
}

Variant Variant::Float(double value, uint16_t type) {
    Variant v(value);
    if (type == varSingle) v.d_ = static_cast<float>(value);
    if (type == varSingle || type == varCurrency || type == varDate) v.type_ = type;
    return v;
}

Variant Variant::Array(VarArrayData data) {
    Variant v;
    v.type_ = static_cast<uint16_t>(varArrayFlag | (data.elementType & varTypeMask));
    v.arr_ = std::make_unique<VarArrayData>(std::move(data));
    return v;
}

Variant Variant::ScriptArray(VarArrayData data) {
    Variant v;
    v.type_ = varScriptArray;
    v.arr_ = std::make_unique<VarArrayData>(std::move(data));
    return v;
}

bool Variant::isOrdinal() const noexcept {
    switch (type_) {
    case varSmallint:
    case varInteger:
    case varShortInt:
    case varByte:
    case varWord:
    case varLongWord:
    case varInt64:
        return true;
    default:
        return false;
    }
}

bool Variant::isFloat() const noexcept {
    return type_ == varSingle || type_ == varDouble || type_ == varCurrency || type_ == varDate;
}

int64_t Variant::asInt64() const {
    if (isOrdinal()) return i_;
    switch (type_) {
    case varEmpty:
        return 0;
    case varBoolean:
        return b_ ? -1 : 0;
    case varSingle:
    case varDouble:
    case varCurrency:
    case varDate:
        return roundedToInt64(d_, type_);
    case varString:
    case varOleStr: {
        int64_t v;
        if (TryStrToInt64(s_, v)) return v;
        double d;
        if (TryStrToFloat(s_, d)) return roundedToInt64(d, type_);
        conversionError(type_, varInt64);
    }
    default:
        conversionError(type_, varInt64);
    }
}

double Variant::asDouble() const {
    if (isOrdinal()) return static_cast<double>(i_);
    switch (type_) {
    case varEmpty:
        return 0.0;
    case varBoolean:
        return b_ ? -1.0 : 0.0;
    case varSingle:
    case varDouble:
    case varCurrency:
    case varDate:
        return d_;
    case varString:
    case varOleStr: {
        double d;
        if (TryStrToFloat(s_, d)) return d;
        conversionError(type_, varDouble);
    }
    default:
        conversionError(type_, varDouble);
    }
}

bool Variant::asBoolean() const {
    if (isOrdinal()) return i_ != 0;
    switch (type_) {
    case varEmpty:
        return false;
    case varBoolean:
        return b_;
    case varSingle:
    case varDouble:
    case varCurrency:
    case varDate:
        return d_ != 0.0;
    case varString:
    case varOleStr: {
        std::string_view t = trimmed(s_);
        if (AnsiSameText(t, "true")) return true;
        if (AnsiSameText(t, "false")) return false;
        double d;
        if (TryStrToFloat(t, d)) return d != 0.0;
        conversionError(type_, varBoolean);
    }
    default:
        conversionError(type_, varBoolean);
    }
}

std::string Variant::asString() const {
    if (isOrdinal()) return std::to_string(i_);
    switch (type_) {
    case varEmpty:
        return {};
    case varBoolean:
        return b_ ? "True" : "False";
    case varSingle:
    case varDouble:
    case varCurrency:
        return FloatToStr(d_);
    case varDate:
        return DateTimeToStr(d_);
    case varString:
    case varOleStr:
        return s_;
    default:
        conversionError(type_, varString);
    }
}

TObject* Variant::asObject() const {
    if (type_ == varObject) return o_;
    if (type_ == varEmpty || type_ == varNull) return nullptr;
    conversionError(type_, varObject);
}

std::string Variant::typeName(uint16_t type) {
    if (type & varArrayFlag) return "Array " + typeName(type & varTypeMask);
    switch (type) {
    case varEmpty:
        return "Empty";
    case varNull:
        return "Null";
    case varSmallint:
        return "Smallint";
    case varInteger:
        return "Integer";
    case varSingle:
        return "Single";
    case varDouble:
        return "Double";
    case varCurrency:
        return "Currency";
    case varDate:
        return "Date";
    case varOleStr:
        return "OleStr";
    case varDispatch:
        return "Dispatch";
    case varError:
        return "Error";
    case varBoolean:
        return "Boolean";
    case varVariant:
        return "Variant";
    case varUnknown:
        return "Unknown";
    case varShortInt:
        return "ShortInt";
    case varByte:
        return "Byte";
    case varWord:
        return "Word";
    case varLongWord:
        return "LongWord";
    case varInt64:
        return "Int64";
    case varString:
        return "String";
    case varObject:
        return "Object";
    case varScriptArray:
        return "Array";
    default:
        return "Unknown";
    }
}

std::string FloatToStr(double v) {
    if (std::isnan(v)) return "NAN";
    if (std::isinf(v)) return v > 0 ? "INF" : "-INF";
    if (v == 0) return "0";
    // 15 significant digits; fixed notation from 0,00001 up to 15 digits before the separator, otherwise
    // 1,5E20 and 1,5E-9 (no exponent sign or padding), as the platform's general format writes them.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.14e", v);
    std::string s(buf);
    size_t e = s.find('e');
    int exponent = std::atoi(s.c_str() + e + 1);
    bool negative = s[0] == '-';
    std::string digits;
    for (size_t i = negative ? 1 : 0; i < e; ++i)
        if (s[i] != '.') digits += s[i];
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
    std::string out = negative ? "-" : "";
    if (exponent >= 15 || exponent < -5) {
        out += digits[0];
        if (digits.size() > 1) out += "," + digits.substr(1);
        out += "E" + std::to_string(exponent);
    } else if (exponent < 0) {
        out += "0," + std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
    } else {
        size_t intDigits = static_cast<size_t>(exponent) + 1;
        if (digits.size() <= intDigits) {
            out += digits + std::string(intDigits - digits.size(), '0');
        } else {
            out += digits.substr(0, intDigits) + "," + digits.substr(intDigits);
        }
    }
    return out;
}

namespace {

void decodeDate(double dt, int& y, int& m, int& d, int& hh, int& nn, int& ss) {
    double days = std::floor(dt);
    double frac = std::fabs(dt - days);
    // Negative date-times count the time of day forwards from the day they name.
    if (dt < 0) {
        days = std::ceil(dt);
        frac = std::fabs(dt - days);
    }
    int64_t ms = static_cast<int64_t>(std::llround(frac * 86400000.0));
    if (ms >= 86400000) ms = 86399999;
    hh = static_cast<int>(ms / 3600000);
    nn = static_cast<int>(ms / 60000 % 60);
    ss = static_cast<int>(ms / 1000 % 60);
    // Days since 1899-12-30 to a civil date (proleptic Gregorian).
    int64_t z = static_cast<int64_t>(days) - 25569 + 719468; // days since 0000-03-01, via 1970-01-01
    int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    int64_t doe = z - era * 146097;
    int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    int64_t yy = yoe + era * 400;
    int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    int64_t mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yy + (m <= 2 ? 1 : 0));
}

} // namespace

std::string DateTimeToStr(double dt) {
    int y, m, d, hh, nn, ss;
    decodeDate(dt, y, m, d, hh, nn, ss);
    char buf[64];
    if (hh == 0 && nn == 0 && ss == 0) {
        std::snprintf(buf, sizeof buf, "%02d.%02d.%04d", d, m, y);
    } else if (std::trunc(dt) == 0) {
        std::snprintf(buf, sizeof buf, "%d:%02d:%02d", hh, nn, ss);
    } else {
        std::snprintf(buf, sizeof buf, "%02d.%02d.%04d %d:%02d:%02d", d, m, y, hh, nn, ss);
    }
    return buf;
}

bool TryStrToInt64(std::string_view s, int64_t& out) {
    s = trimmed(s);
    if (s.empty()) return false;
    bool neg = false;
    size_t i = 0;
    if (s[0] == '+' || s[0] == '-') {
        neg = s[0] == '-';
        i = 1;
    }
    int base = 10;
    if (i < s.size() && s[i] == '$') {
        base = 16;
        ++i;
    } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    if (i >= s.size()) return false;
    uint64_t v = 0;
    for (; i < s.size(); ++i) {
        char c = s[i];
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return false;
        if (v > (UINT64_MAX - digit) / base) return false;
        v = v * base + digit;
    }
    if (base == 10 && v > static_cast<uint64_t>(INT64_MAX) + (neg ? 1 : 0)) return false;
    out = neg ? static_cast<int64_t>(0 - v) : static_cast<int64_t>(v);
    return true;
}

bool TryStrToFloat(std::string_view s, double& out) {
    s = trimmed(s);
    if (s.empty() || s.size() > 300) return false;
    std::string buf(s);
    for (auto& c : buf)
        if (c == ',') c = '.';
    // Only decimal notation: digits, one separator, an optional exponent.
    size_t i = 0;
    if (buf[i] == '+' || buf[i] == '-') ++i;
    bool digits = false;
    while (i < buf.size() && buf[i] >= '0' && buf[i] <= '9')
        ++i, digits = true;
    if (i < buf.size() && buf[i] == '.') {
        ++i;
        while (i < buf.size() && buf[i] >= '0' && buf[i] <= '9')
            ++i, digits = true;
    }
    if (!digits) return false;
    if (i < buf.size() && (buf[i] == 'e' || buf[i] == 'E')) {
        ++i;
        if (i < buf.size() && (buf[i] == '+' || buf[i] == '-')) ++i;
        bool ed = false;
        while (i < buf.size() && buf[i] >= '0' && buf[i] <= '9')
            ++i, ed = true;
        if (!ed) return false;
    }
    if (i != buf.size()) return false;
    out = std::strtod(buf.c_str(), nullptr);
    return true;
}
