/*
 * Checks FormatListTime against fixed UTC times, with and without the half second, including years
 * 2000 and 2015 shown as 00 and 15. The time zone is state of the whole process, so the fixture
 * swaps TZ before the test body and puts it back afterwards.
 */
#include "archive/list_time.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace vs {
namespace {

// Runs the test body with the machine's time zone set to UTC.
class UtcZone : public ::testing::Test {
protected:
    void SetUp() override {
        const char* tz = std::getenv("TZ");
        // Copied at once, because the setenv below may overwrite the text getenv points to.
        if (tz)
            saved_ = tz;
        // Tells an unset TZ from an empty one.
        hadZone_ = tz != nullptr;
        ::setenv("TZ", "UTC0", 1);
        ::tzset();
    }
    void TearDown() override {
        if (hadZone_)
            ::setenv("TZ", saved_.c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }

private:
    std::string saved_;
    bool hadZone_ = false;
};

TEST_F(UtcZone, FormatListTimeTwoDigitYearsAndHalfSeconds) {
    const struct {
        std::time_t time;
        std::uint8_t half;
        const char* text;
    } cases[] = {
        {899557500, 1, "07/04/98 13:05:00.5"},  // 1998-07-04 13:05:00 and a half
        {899557500, 0, "07/04/98 13:05:00"},   {946684799, 0, "12/31/99 23:59:59"},
        {946684800, 0, "01/01/00 00:00:00"},   {1420070400, 0, "01/01/15 00:00:00"},
        {315532800, 0, "01/01/80 00:00:00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatListTime(c.time, c.half), c.text);
}

}  // namespace
}  // namespace vs
