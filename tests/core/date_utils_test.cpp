#include "core/encoding.h"
#include "core/utils.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace {

TEST(DateUtils, GetMonthLongRusBuildsTheMonthName) {
    const double may = EncodeDate(2009, 5, 17);
    EXPECT_EQ(GetMonthLongRus(may, false, false), fromUtf8("май"));
    EXPECT_EQ(GetMonthLongRus(may, true, false), fromUtf8("мая"));
    EXPECT_EQ(GetMonthLongRus(may, false, true), fromUtf8("Май"));
    EXPECT_EQ(GetMonthLongRus(may, true, true), fromUtf8("Мая"));
    const std::vector<std::pair<std::string, std::string>> months = {
        {"январь", "января"},     {"февраль", "февраля"}, {"март", "марта"},    {"апрель", "апреля"},
        {"май", "мая"},           {"июнь", "июня"},       {"июль", "июля"},     {"август", "августа"},
        {"сентябрь", "сентября"}, {"октябрь", "октября"}, {"ноябрь", "ноября"}, {"декабрь", "декабря"}};
    for (int m = 1; m <= 12; ++m) {
        const double date = EncodeDate(2020, m, 1) + 0.75;
        EXPECT_EQ(GetMonthLongRus(date, false, false), fromUtf8(months[m - 1].first)) << m;
        EXPECT_EQ(GetMonthLongRus(date, true, false), fromUtf8(months[m - 1].second)) << m;
    }
}

TEST(DateUtils, DatesCountDaysSince18991230) {
    EXPECT_EQ(EncodeDate(1899, 12, 30), 0.0);
    EXPECT_EQ(EncodeDate(1970, 1, 1), 25569.0);
    EXPECT_EQ(EncodeDate(2009, 12, 1), 40148.0);
    int y, m, d;
    DecodeDate(40148.99, y, m, d);
    EXPECT_EQ(y * 10000 + m * 100 + d, 20091201);
    DecodeDate(-1.25, y, m, d);
    EXPECT_EQ(y * 10000 + m * 100 + d, 18991229);
    EXPECT_DOUBLE_EQ(EncodeTime(12, 0, 0), 0.5);
    EXPECT_DOUBLE_EQ(EncodeTime(6, 30, 0, 0), 6.5 / 24);
}

TEST(DateUtils, UnixSecondsAreNotShiftedByTheZone) {
    EXPECT_EQ(DateTimeToUnix(25569.5), 43200);
    EXPECT_EQ(UnixToDateTime(86400), 25570.0);
    EXPECT_EQ(DateTimeToUnix(EncodeDate(2009, 12, 1)), 1259625600);
    EXPECT_EQ(DateTimeToUnix(UnixToDateTime(1259625601)), 1259625601);
}

TEST(DateUtils, NowIsTheLocalClock) {
    const QDateTime local = QDateTime::currentDateTime();
    const double expected = EncodeDate(local.date().year(), local.date().month(), local.date().day()) +
                            local.time().msecsSinceStartOfDay() / 86400000.0;
    EXPECT_NEAR(Now(), expected, 5 * OneSecond);
}

// The zone functions read the process's zone; TZ switches it for the test and is put back afterwards.
class TimeZoneTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* tz = std::getenv("TZ");
        hadTz_ = tz != nullptr;
        if (tz) oldTz_ = tz;
    }
    void TearDown() override {
        if (hadTz_)
            setenv("TZ", oldTz_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    static void useZone(const char* tz) {
        setenv("TZ", tz, 1);
        tzset();
    }

private:
    bool hadTz_ = false;
    std::string oldTz_;
};

TEST_F(TimeZoneTest, FixedZoneEastOfUtc) {
    useZone("MSK-3");
    EXPECT_EQ(TimeZoneBias(), 180);
    EXPECT_EQ(TimeZone(), "+0300");
    EXPECT_FALSE(TimeZoneDaylight());
}

TEST_F(TimeZoneTest, FixedZoneWestOfUtcWithMinutes) {
    useZone("NST+3:30");
    EXPECT_EQ(TimeZoneBias(), -210);
    EXPECT_EQ(TimeZone(), "-0330");
}

TEST_F(TimeZoneTest, DaylightSavingCountsWhenInEffect) {
    // Standard time UTC+2, summer time UTC+3 from the first to past the last day of every year.
    useZone("XST-2XDT-3,J1/0,J365/25");
    EXPECT_TRUE(TimeZoneDaylight());
    EXPECT_EQ(TimeZoneBias(), 180);
    EXPECT_EQ(TimeZone(), "+0300");
    const double local = EncodeDate(2020, 6, 1) + 0.5;
    EXPECT_NEAR(AdjustTimeZone(local, 180, true), local + OneHour, 1e-9);
}

TEST_F(TimeZoneTest, AdjustTimeZoneMovesToTheOtherZone) {
    useZone("MSK-3");
    const double local = EncodeDate(2020, 6, 1) + 0.5;
    // Noon at UTC+3 is 10:00 at UTC+1.
    EXPECT_NEAR(AdjustTimeZone(local, 60, false), local - 2 * OneHour, 1e-9);
    // No daylight saving in effect: the flag adds nothing.
    EXPECT_NEAR(AdjustTimeZone(local, 60, true), local - 2 * OneHour, 1e-9);
    EXPECT_NEAR(AdjustTimeZone(local, 180, false), local, 1e-9);
}

} // namespace
