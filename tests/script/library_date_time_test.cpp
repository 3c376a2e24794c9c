#include "core/encoding.h"
#include "script/date_time.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace {

double dt(int y, int mo, int d, int h = 0, int n = 0, int s = 0) {
    double date, time;
    EXPECT_TRUE(TryEncodeDate(y, mo, d, date));
    EXPECT_TRUE(TryEncodeTime(h, n, s, 0, time));
    return date + time;
}

} // namespace

TEST(LibraryDateTime, EncodeAndDecodeRoundTrip) {
    EXPECT_EQ(dt(1899, 12, 30), 0.0);
    EXPECT_EQ(dt(1970, 1, 1), 25569.0);
    DateTimeParts p = DecodeDateTime(dt(2026, 12, 24, 13, 5, 59));
    EXPECT_EQ(p.year, 2026);
    EXPECT_EQ(p.month, 12);
    EXPECT_EQ(p.day, 24);
    EXPECT_EQ(p.hour, 13);
    EXPECT_EQ(p.minute, 5);
    EXPECT_EQ(p.second, 59);
    EXPECT_EQ(p.dayOfWeek, 5); // Thursday
    double d;
    EXPECT_FALSE(TryEncodeDate(2025, 2, 29, d));
    EXPECT_TRUE(TryEncodeDate(2024, 2, 29, d));
}

TEST(LibraryDateTime, StrToDateTimeReadsRussianShortFormats) {
    struct Case {
        const char* text;
        double expected;
    };
    const std::vector<Case> cases = {
        {"24.12.2026", dt(2026, 12, 24)},
        {"24.12.2026 13:05", dt(2026, 12, 24, 13, 5)},
        {" 1.2.2026   7:08:09 ", dt(2026, 2, 1, 7, 8, 9)},
        {"13:05:10", dt(1899, 12, 30, 13, 5, 10)},
        {"24.12.99", dt(1999, 12, 24)},
        {"1.1.26", dt(2026, 1, 1)},
        {"24.12.2026 1:05 PM", dt(2026, 12, 24, 13, 5)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_DOUBLE_EQ(StrToDateTime(c.text), c.expected);
    }
}

TEST(LibraryDateTime, StrToDateTimeRejectsOtherTexts) {
    for (const char* text : {"", "2026-12-24", "31.02.2026", "24.12.2026 25:00", "24.12.2026x", "abc"}) {
        SCOPED_TRACE(text);
        try {
            StrToDateTime(text);
            ADD_FAILURE() << "no error";
        } catch (const EDateTimeError& e) {
            EXPECT_EQ(std::string(e.what()), std::string("'") + text + "' is not a valid date and time");
        }
    }
}

TEST(LibraryDateTime, FormatDateTimeUsesRussianNames) {
    double v = dt(2026, 5, 4, 9, 7, 3);
    EXPECT_EQ(toUtf8(FormatDateTime("dddd, d mmmm yyyy", v)), "понедельник, 4 Май 2026");
    EXPECT_EQ(toUtf8(FormatDateTime("ddd dd mmm yy", v)), "Пн 04 май 26");
    EXPECT_EQ(toUtf8(FormatDateTime("dddddd", v)), "4 Май 2026 г.");
    EXPECT_EQ(FormatDateTime("", v), "04.05.2026 9:07:03");
    EXPECT_EQ(FormatDateTime("hh:mm zzz 'h:mm'", v), "09:07 000 h:mm");
}

TEST(LibraryDateTime, DateAndTimeParts) {
    double v = dt(2026, 5, 4, 12);
    EXPECT_EQ(DateOf(v), dt(2026, 5, 4));
    EXPECT_DOUBLE_EQ(TimeOf(v), 0.5);
    double now = Now();
    EXPECT_EQ(Date(), DateOf(now));
    EXPECT_GE(Time(), 0.0);
    EXPECT_LT(Time(), 1.0);
}
