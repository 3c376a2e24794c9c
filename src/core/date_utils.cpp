#include "core/date_utils.h"

#include "core/encoding.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <array>
#include <cmath>
#include <cstdio>

namespace {

// Julian day number of 1899-12-30, day 0 of the date-time count.
constexpr int64_t kJulianDayOfZero = 2415019;

} // namespace

double EncodeDate(int year, int month, int day) {
    return static_cast<double>(QDate(year, month, day).toJulianDay() - kJulianDayOfZero);
}

double EncodeTime(int hour, int minute, int second, int millisecond) {
    return (((hour * 60.0 + minute) * 60.0 + second) * 1000.0 + millisecond) / 86400000.0;
}

void DecodeDate(double dateTime, int& year, int& month, int& day) {
    // The date part counts towards zero: -1.25 is 1899-12-29 at 06:00.
    const QDate date = QDate::fromJulianDay(kJulianDayOfZero + static_cast<int64_t>(std::trunc(dateTime)));
    date.getDate(&year, &month, &day);
}

double Now() {
    const QDateTime now = QDateTime::currentDateTime();
    return static_cast<double>(now.date().toJulianDay() - kJulianDayOfZero) +
           now.time().msecsSinceStartOfDay() / 86400000.0;
}

int64_t DateTimeToUnix(double dateTime) {
    return static_cast<int64_t>(std::nearbyint((dateTime - UnixDateDelta) * 86400.0));
}

double UnixToDateTime(int64_t seconds) {
    return static_cast<double>(seconds) / 86400.0 + UnixDateDelta;
}

std::string GetMonthLongRus(double dateTime, bool genitive, bool capitalize) {
    struct Month {
        const char* stem;
        const char* nominative;
        const char* genitive;
    };
    static constexpr std::array<Month, 12> kMonths = {{{"январ", "ь", "я"},
                                                       {"феврал", "ь", "я"},
                                                       {"март", "", "а"},
                                                       {"апрел", "ь", "я"},
                                                       {"ма", "й", "я"},
                                                       {"июн", "ь", "я"},
                                                       {"июл", "ь", "я"},
                                                       {"август", "", "а"},
                                                       {"сентябр", "ь", "я"},
                                                       {"октябр", "ь", "я"},
                                                       {"ноябр", "ь", "я"},
                                                       {"декабр", "ь", "я"}}};
    int year = 0, month = 0, day = 0;
    DecodeDate(dateTime, year, month, day);
    if (month < 1 || month > 12) return {};
    const Month& m = kMonths[static_cast<size_t>(month - 1)];
    std::string name = fromUtf8(std::string(m.stem) + (genitive ? m.genitive : m.nominative));
    if (capitalize && !name.empty()) name[0] = upperCharAnsi(name[0]);
    return name;
}

int TimeZoneBias() {
    return QDateTime::currentDateTime().offsetFromUtc() / 60;
}

std::string TimeZone() {
    const int bias = TimeZoneBias();
    const int a = bias < 0 ? -bias : bias;
    char buf[16];
    std::snprintf(buf, sizeof buf, "%c%02d%02d", bias < 0 ? '-' : '+', a / 60, a % 60);
    return buf;
}

bool TimeZoneDaylight() {
    return QDateTime::currentDateTime().isDaylightTime();
}

double AdjustTimeZone(double dateTime, int bias, bool addDaylightHour) {
    double result = dateTime - (TimeZoneBias() - bias) * OneMinute;
    if (addDaylightHour && TimeZoneDaylight()) result += OneHour;
    return result;
}
