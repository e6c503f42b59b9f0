#include <gtest/gtest.h>

#include <regex>

#include "webstats/StatsFormat.h"

TEST(StatsFormat, DurationTexts)
{
    struct Case {
        int seconds;
        const char* text;
    } cases[] = {
        {0, "00:00:00"}, {59, "00:00:59"}, {61, "00:01:01"}, {3600, "01:00:00"},
        {3725, "01:02:05"}, {360000, "100:00:00"}, {-1, ""}, {-3600, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatDuration(c.seconds), c.text) << c.seconds;
}

TEST(StatsFormat, SizeTextsSwitchUnitsAboveTheLimits)
{
    EXPECT_EQ(FormatSizeText(0), "0Byte");
    EXPECT_EQ(FormatSizeText(1024), "1024Byte");
    EXPECT_EQ(FormatSizeText(1025), "1.00KB");
    EXPECT_EQ(FormatSizeText(1048576), "1024.00KB");
    EXPECT_EQ(FormatSizeText(1048577), "1.00MB");
    EXPECT_EQ(FormatSizeText(3 * 1048576 / 2 + 1), "1.50MB");
}

TEST(StatsFormat, UnsignedAndLocalTime)
{
    EXPECT_EQ(FormatUnsigned(0), "0");
    EXPECT_EQ(FormatUnsigned(4294967295u), "4294967295");
    // Year unpadded, then two-digit month, day, hour, minute and second.
    EXPECT_TRUE(std::regex_match(FormatLocalTime(), std::regex(R"(\d{4}-\d{2}-\d{2}_\d{2}:\d{2}:\d{2})")))
        << FormatLocalTime();
}
