#pragma once

#include <cstdint>
#include <string>

// Date-times are doubles: days since 1899-12-30, the fraction being the time of day.
inline constexpr double OneHour = 1.0 / 24;
inline constexpr double OneMinute = 1.0 / 1440;
inline constexpr double OneSecond = 1.0 / 86400;
inline constexpr double OneMillisecond = 1.0 / 86400000;
// The date-time of 1970-01-01 00:00.
inline constexpr double UnixDateDelta = 25569.0;

double EncodeDate(int year, int month, int day);
double EncodeTime(int hour, int minute, int second, int millisecond = 0);
void DecodeDate(double dateTime, int& year, int& month, int& day);
// The current moment on the local clock.
double Now();

// Whole seconds since 1970-01-01 00:00, not shifted by any time zone: round((value - 25569) * 86400).
int64_t DateTimeToUnix(double dateTime);
double UnixToDateTime(int64_t seconds);

// The month of the date in Russian: "май", genitive "мая", capitalized "Май".
std::string GetMonthLongRus(double dateTime, bool genitive, bool capitalize);

// The local offset from UTC in minutes, east positive, daylight saving included when it is in effect now.
int TimeZoneBias();
// The same offset as "+0300" / "-0430".
std::string TimeZone();
// True when daylight-saving time is in effect now.
bool TimeZoneDaylight();
// A local time turned into the time of the zone bias minutes east of UTC; one hour more when addDaylightHour is
// true and daylight saving is in effect now.
double AdjustTimeZone(double dateTime, int bias, bool addDaylightHour);
