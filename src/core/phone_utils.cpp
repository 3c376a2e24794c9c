#include "core/phone_utils.h"

#include "core/options.h"
#include "core/text_utils.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace {

// A decimal integer with an optional sign; anything else reads as 0.
int countOf(std::string_view s) {
    size_t i = 0;
    bool negative = false;
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
        negative = s[0] == '-';
        i = 1;
    }
    if (i >= s.size()) return 0;
    int64_t v = 0;
    for (; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9') return 0;
        v = v * 10 + (s[i] - '0');
        if (v > 1000000000) return 0;
    }
    return static_cast<int>(negative ? -v : v);
}

// The three counts of a format; where a "." is missing the rest of the format is read whole ("7" is 7, 7, 7).
std::array<int, 3> formatCounts(std::string_view format) {
    std::array<int, 3> counts{};
    for (int k = 0; k < 2; ++k) {
        const size_t dot = format.find('.');
        counts[k] = countOf(format.substr(0, dot));
        if (dot != std::string_view::npos) format.remove_prefix(dot + 1);
    }
    counts[2] = countOf(format);
    return counts;
}

// Pascal's Insert: an index below 1 inserts at the start, beyond the end appends.
void insertAt(std::string& s, char c, int64_t index) {
    index = std::clamp<int64_t>(index, 1, static_cast<int64_t>(s.size()) + 1);
    s.insert(static_cast<size_t>(index - 1), 1, c);
}

} // namespace

std::string DigitsOnly(std::string_view text) {
    std::string out;
    for (char c : text)
        if (c >= '0' && c <= '9') out += c;
    return out;
}

std::string BracketPart(std::string_view text) {
    const size_t open = text.find('[');
    if (open == std::string_view::npos) return {};
    const size_t close = text.find(']', open + 1);
    if (close == std::string_view::npos) return {};
    return Trim(text.substr(open + 1, close - open - 1));
}

bool SplitNameAndPhone(std::string_view text, std::string& name, std::string& phone) {
    const size_t open = text.find('[');
    if (open == std::string_view::npos) {
        name.clear();
        phone.clear();
        return false;
    }
    name = Trim(text.substr(0, open));
    const size_t close = text.find(']', open + 1);
    phone = close == std::string_view::npos ? std::string() : Trim(text.substr(open + 1, close - open - 1));
    return true;
}

std::string ExtractPhonePart(std::string_view number, std::string_view format, int part) {
    const auto c = formatCounts(format);
    switch (part) {
    case ppCountry:
        return Copy(number, 1, c[0]);
    case ppDef:
        return Copy(number, c[0] + 1, c[1]);
    case ppNumber:
        return Copy(number, c[0] + c[1] + 1, c[2]);
    default:
        return {};
    }
}

bool PhoneMatchesFormat(std::string_view number, std::string_view format) {
    int64_t sum = 0;
    for (;;) {
        const size_t dot = format.find('.');
        sum += countOf(format.substr(0, dot));
        if (dot == std::string_view::npos) break;
        format.remove_prefix(dot + 1);
    }
    return sum == static_cast<int64_t>(number.size());
}

std::string FormatPhone(std::string_view number, std::string_view format, bool formatted) {
    if (!formatted || format.empty() || !PhoneMatchesFormat(number, format)) return "+" + std::string(number);
    std::string subscriber = ExtractPhonePart(number, format, ppNumber);
    insertAt(subscriber, '-', static_cast<int64_t>(subscriber.size()) - 3);
    insertAt(subscriber, '-', static_cast<int64_t>(subscriber.size()) - 1);
    return "+" + ExtractPhonePart(number, format, ppCountry) + " " + ExtractPhonePart(number, format, ppDef) + " " +
           subscriber;
}

std::string FormatPhone(std::string_view number, std::string_view format) {
    // Before the settings exist (tools, early start-up) numbers show formatted, as the setting's default says.
    const bool formatted = GlobalOptions ? GlobalOptions->ReadBool("Interface\\FormatPhones") : true;
    return FormatPhone(number, format, formatted);
}

std::string FormatNameAndPhone(std::string_view name, std::string_view number, std::string_view format) {
    if (name.empty()) return FormatPhone(number, format);
    if (number.empty()) return std::string(name);
    return std::string(name) + " [" + FormatPhone(number, format) + "]";
}
