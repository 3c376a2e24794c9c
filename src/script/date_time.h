#pragma once

#include "core/date_utils.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

// Date-times are days since 1899-12-30, the fraction being the time of day (the platform's TDateTime).
// Month and day names and the date and time layouts are those of a Russian Windows system.

// The platform's conversion error for texts that are no date ("'x' is not a valid date and time").
class EDateTimeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct DateTimeParts {
    int year = 1899, month = 12, day = 30;
    int hour = 0, minute = 0, second = 0, millisecond = 0;
    int dayOfWeek = 7; // 1 Sunday .. 7 Saturday
};

bool TryEncodeDate(int year, int month, int day, double& out);
bool TryEncodeTime(int hour, int minute, int second, int millisecond, double& out);
DateTimeParts DecodeDateTime(double value);

double Date();
double Time();
double DateOf(double value);
double TimeOf(double value);

std::string FormatDateTime(std::string_view format, double value);
bool TryStrToDateTime(std::string_view text, double& out);
double StrToDateTime(std::string_view text); // EDateTimeError when the text is no date and time
