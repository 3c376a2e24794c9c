#include "script/date_time.h"

#include "core/encoding.h"
#include "script/format.h"

#include <QDate>
#include <array>
#include <cmath>
#include <vector>

namespace {

struct LocaleNames {
    std::array<std::string, 12> longMonths, shortMonths;
    std::array<std::string, 7> longDays, shortDays; // Sunday first
    std::string shortDate = "dd.mm.yyyy";
    std::string longDate;
    std::string shortTime = "h:mm";
    std::string longTime = "h:mm:ss";
    LocaleNames() {
        const char* lm[] = {"Январь", "Февраль", "Март",     "Апрель",  "Май",    "Июнь",
                            "Июль",   "Август",  "Сентябрь", "Октябрь", "Ноябрь", "Декабрь"};
        const char* sm[] = {"янв", "фев", "мар", "апр", "май", "июн", "июл", "авг", "сен", "окт", "ноя", "дек"};
        const char* ld[] = {"воскресенье", "понедельник", "вторник", "среда", "четверг", "пятница", "суббота"};
        const char* sd[] = {"Вс", "Пн", "Вт", "Ср", "Чт", "Пт", "Сб"};
        for (int i = 0; i < 12; ++i) {
            longMonths[i] = fromUtf8(lm[i]);
            shortMonths[i] = fromUtf8(sm[i]);
        }
        for (int i = 0; i < 7; ++i) {
            longDays[i] = fromUtf8(ld[i]);
            shortDays[i] = fromUtf8(sd[i]);
        }
        longDate = fromUtf8("d mmmm yyyy \"г.\"");
    }
};

const LocaleNames& names() {
    static const LocaleNames n;
    return n;
}

std::string twoDigits(int v) {
    std::string s = std::to_string(v);
    return s.size() < 2 ? "0" + s : s;
}

std::string padded(int v, size_t width) {
    std::string s = std::to_string(v);
    while (s.size() < width)
        s.insert(s.begin(), '0');
    return s;
}

class DateFormatter {
public:
    explicit DateFormatter(double value) : parts_(DecodeDateTime(value)) {}

    void append(std::string_view f, int level) {
        if (level >= 2) return;
        char lastToken = ' ';
        size_t i = 0;
        while (i < f.size()) {
            char c = f[i];
            char token = upperCharAnsi(c);
            if (static_cast<unsigned char>(c) >= 128) token = c;
            size_t count = 1;
            while (i + count < f.size() && f[i + count] == c)
                ++count;
            if (token >= 'A' && token <= 'Z') {
                if (token == 'M' && lastToken == 'H') token = 'N';
                lastToken = token;
            }
            switch (token) {
            case 'Y':
                out_ += count <= 2 ? twoDigits(parts_.year % 100) : padded(parts_.year, 4);
                i += count;
                break;
            case 'M':
                if (count == 1)
                    out_ += std::to_string(parts_.month);
                else if (count == 2)
                    out_ += twoDigits(parts_.month);
                else if (count == 3)
                    out_ += names().shortMonths[parts_.month - 1];
                else
                    out_ += names().longMonths[parts_.month - 1];
                i += count;
                break;
            case 'D':
                if (count == 1)
                    out_ += std::to_string(parts_.day);
                else if (count == 2)
                    out_ += twoDigits(parts_.day);
                else if (count == 3)
                    out_ += names().shortDays[parts_.dayOfWeek - 1];
                else if (count == 4)
                    out_ += names().longDays[parts_.dayOfWeek - 1];
                else if (count == 5)
                    append(names().shortDate, level + 1);
                else
                    append(names().longDate, level + 1);
                i += count;
                break;
            case 'H': {
                int h = parts_.hour;
                if (twelveHourAhead(f, i + count)) h = h == 0 ? 12 : h > 12 ? h - 12 : h;
                out_ += count == 1 ? std::to_string(h) : twoDigits(h);
                i += count;
                break;
            }
            case 'N':
                out_ += count == 1 ? std::to_string(parts_.minute) : twoDigits(parts_.minute);
                i += count;
                break;
            case 'S':
                out_ += count == 1 ? std::to_string(parts_.second) : twoDigits(parts_.second);
                i += count;
                break;
            case 'Z':
                out_ += padded(parts_.millisecond, count < 3 ? count : 3);
                i += count;
                break;
            case 'T':
                append(count == 1 ? names().shortTime : names().longTime, level + 1);
                i += count;
                break;
            case 'C':
                append(names().shortDate, level + 1);
                if (parts_.hour || parts_.minute || parts_.second) {
                    out_ += ' ';
                    append(names().longTime, level + 1);
                }
                ++i;
                break;
            case 'A':
                i += ampm(f, i);
                break;
            case '/':
                out_ += Regional::DateSeparator;
                ++i;
                break;
            case ':':
                out_ += Regional::TimeSeparator;
                ++i;
                break;
            case '"':
            case '\'': {
                size_t end = f.find(c, i + 1);
                if (end == std::string_view::npos) end = f.size();
                out_.append(f.substr(i + 1, end - i - 1));
                i = end + 1;
                break;
            }
            default:
                out_ += c;
                ++i;
                break;
            }
        }
    }

    std::string result() && { return std::move(out_); }

private:
    static bool startsWithNoCase(std::string_view f, size_t i, std::string_view what) {
        return f.size() - i >= what.size() && AnsiSameText(f.substr(i, what.size()), what);
    }

    // An hour is on the 12-hour clock when an am/pm directive follows before the next hour directive.
    static bool twelveHourAhead(std::string_view f, size_t i) {
        bool quoted = false;
        for (; i < f.size(); ++i) {
            char c = f[i];
            if (c == '\'' || c == '"') quoted = !quoted;
            if (quoted) continue;
            if (c == 'h' || c == 'H') return false;
            if (c == 'a' || c == 'A')
                return startsWithNoCase(f, i, "am/pm") || startsWithNoCase(f, i, "a/p") ||
                       startsWithNoCase(f, i, "ampm");
        }
        return false;
    }

    // The am/pm directives keep the letter case they are written in; "ampm" uses the locale's texts,
    // which are empty on a Russian system.
    size_t ampm(std::string_view f, size_t i) {
        bool pm = parts_.hour >= 12;
        if (startsWithNoCase(f, i, "am/pm")) {
            out_.append(f.substr(pm ? i + 3 : i, 2));
            return 5;
        }
        if (startsWithNoCase(f, i, "a/p")) {
            out_ += f[pm ? i + 2 : i];
            return 3;
        }
        if (startsWithNoCase(f, i, "ampm")) return 4;
        out_ += f[i];
        return 1;
    }

    DateTimeParts parts_;
    std::string out_;
};

// A cursor over the text being read as a date and time, skipping blanks before each item.
struct Scanner {
    std::string_view s;
    size_t pos = 0;

    void blanks() {
        while (pos < s.size() && s[pos] == ' ')
            ++pos;
    }
    bool number(int& n, size_t& length) {
        blanks();
        size_t start = pos;
        n = 0;
        while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9' && pos - start < 9)
            n = n * 10 + (s[pos++] - '0');
        length = pos - start;
        return length > 0;
    }
    bool character(char c) {
        blanks();
        if (pos < s.size() && s[pos] == c) {
            ++pos;
            return true;
        }
        return false;
    }
    bool word(std::string_view w) {
        blanks();
        if (s.size() - pos >= w.size() && AnsiSameText(s.substr(pos, w.size()), w)) {
            pos += w.size();
            return true;
        }
        return false;
    }
    bool atEnd() {
        blanks();
        return pos >= s.size();
    }
};

bool scanDate(Scanner& sc, double& out) {
    int n1, n2, n3;
    size_t l1, l2, l3;
    if (!(sc.number(n1, l1) && sc.character(Regional::DateSeparator) && sc.number(n2, l2))) return false;
    int day = n1, month = n2, year;
    if (sc.character(Regional::DateSeparator)) {
        if (!sc.number(n3, l3)) return false;
        year = n3;
        if (l3 <= 2) {
            // Two-digit years fall within the 50 years around now, as the platform reads them.
            int window = DecodeDateTime(Now()).year - 50;
            year += window / 100 * 100;
            if (year < window) year += 100;
        }
    } else {
        year = DecodeDateTime(Now()).year;
    }
    sc.character(Regional::DateSeparator);
    return TryEncodeDate(year, month, day, out);
}

bool scanTime(Scanner& sc, double& out) {
    int baseHour = -1;
    if (sc.word("AM"))
        baseHour = 0;
    else if (sc.word("PM"))
        baseHour = 12;
    int hour, minute = 0, second = 0, ms = 0;
    size_t len;
    if (!sc.number(hour, len)) return false;
    if (sc.character(Regional::TimeSeparator)) {
        if (!sc.number(minute, len)) return false;
        if (sc.character(Regional::TimeSeparator)) {
            if (!sc.number(second, len)) return false;
            if (sc.character(Regional::DecimalSeparator) && !sc.number(ms, len)) return false;
        }
    }
    if (baseHour < 0) {
        if (sc.word("AM"))
            baseHour = 0;
        else if (sc.word("PM"))
            baseHour = 12;
    }
    if (baseHour >= 0) {
        if (hour == 0 || hour > 12) return false;
        if (hour == 12) hour = 0;
        hour += baseHour;
    }
    return TryEncodeTime(hour, minute, second, ms, out);
}

} // namespace

bool TryEncodeDate(int year, int month, int day, double& out) {
    if (year < 1 || year > 9999 || !QDate::isValid(year, month, day)) return false;
    out = EncodeDate(year, month, day);
    return true;
}

bool TryEncodeTime(int hour, int minute, int second, int millisecond, double& out) {
    if (hour < 0 || hour >= 24 || minute < 0 || minute >= 60 || second < 0 || second >= 60 || millisecond < 0 ||
        millisecond >= 1000)
        return false;
    out = (hour * 3600000.0 + minute * 60000.0 + second * 1000.0 + millisecond) / 86400000.0;
    return true;
}

DateTimeParts DecodeDateTime(double value) {
    DateTimeParts p;
    if (!std::isfinite(value) || std::fabs(value) > 3e6) return p;
    // The day is the whole part; the time of day counts forwards from it even for dates before 1899-12-30.
    double days = std::trunc(value);
    int64_t ms = std::llround(std::fabs(value - days) * 86400000.0);
    if (ms >= 86400000) ms = 86399999;
    p.hour = static_cast<int>(ms / 3600000);
    p.minute = static_cast<int>(ms / 60000 % 60);
    p.second = static_cast<int>(ms / 1000 % 60);
    p.millisecond = static_cast<int>(ms % 1000);
    DecodeDate(days, p.year, p.month, p.day);
    // 1899-12-30, day 0, was a Saturday (7 when Sunday is 1).
    p.dayOfWeek = static_cast<int>((static_cast<int64_t>(days) % 7 + 13) % 7) + 1;
    return p;
}

double Date() {
    return DateOf(Now());
}
double Time() {
    return TimeOf(Now());
}
double DateOf(double value) {
    return std::trunc(value);
}
double TimeOf(double value) {
    return std::fabs(value - std::trunc(value));
}

std::string FormatDateTime(std::string_view format, double value) {
    DateFormatter f(value);
    f.append(format.empty() ? std::string_view("c") : format, 0);
    return std::move(f).result();
}

bool TryStrToDateTime(std::string_view text, double& out) {
    Scanner sc{text};
    double date, time = 0;
    if (scanDate(sc, date) && (sc.atEnd() || (scanTime(sc, time) && sc.atEnd()))) {
        out = date >= 0 ? date + time : date - time;
        return true;
    }
    Scanner timeOnly{text};
    if (scanTime(timeOnly, time) && timeOnly.atEnd()) {
        out = time;
        return true;
    }
    return false;
}

double StrToDateTime(std::string_view text) {
    double d;
    if (!TryStrToDateTime(text, d)) throw EDateTimeError("'" + std::string(text) + "' is not a valid date and time");
    return d;
}
