// The export's own formatting, in process: values digit for digit as printf's "%g", and ISO
// times whose per-minute shortcut must not carry an offset across a daylight-saving change.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "archive_files.h"
#include "support/image_fixtures.h"
#include "workflow/archive_export.h"

namespace vs::test {
namespace {

std::string ValueText(float value) {
    std::string text;
    AppendValueText(value, text);
    return text;
}

TEST(ValueText, MatchesPrintfG) {
    // Where %g changes notation or rounds into the next decade, and ties of the exact value.
    const float edges[] = {0.0f,       -0.0f,  1e-4f,         9.99995e-5f,    9.9999e-5f, 1e-5f,
                           0.5f,       -0.25f, 1.0f,          12.0f,          100000.0f,  999999.0f,
                           999999.5f,  1e6f,   123456.5f,     0.000123456f,   2.5e-5f,    -587.0f,
                           16528.924f, 0.1f,   3.4028235e38f, 1.17549435e-38f};
    for (const float value : edges)
        EXPECT_EQ(ValueText(value), PrintfG(value)) << value;
    EXPECT_EQ(ValueText(std::numeric_limits<float>::infinity()), PrintfG(INFINITY));
    EXPECT_EQ(ValueText(std::nanf("")), PrintfG(std::nanf("")));

    // Random bit patterns reach every exponent; readings rounded to hundredths are what the
    // conversions mostly give.
    std::mt19937 random(41);
    std::uniform_real_distribution<float> reading(-1000.0f, 1000.0f);
    for (int i = 0; i < 200000; ++i) {
        const std::uint32_t bits = random();
        float value = 0;
        std::memcpy(&value, &bits, sizeof value);
        ASSERT_EQ(ValueText(value), PrintfG(value)) << std::hexfloat << value;
        const float rounded = std::round(reading(random) * 100.0f) / 100.0f;
        ASSERT_EQ(ValueText(rounded), PrintfG(rounded)) << std::hexfloat << rounded;
    }
}

TEST(IsoTime, CarriesTheOffsetOfEachInstantAcrossADaylightSavingChange) {
    // US Eastern rules without the time-zone database: in 1999 summer time began on
    // 4 April at 02:00 EST, 07:00 UTC.
    ScopedTimeZone zone("EST5EDT,M4.1.0,M10.5.0");
    std::tm change{};
    change.tm_year = 99;
    change.tm_mon = 3;
    change.tm_mday = 4;
    change.tm_hour = 7;
    const std::time_t utcChange = ::timegm(&change);

    EXPECT_EQ(FormatIsoTime(utcChange - 1, 1), "1999-04-04T01:59:59.5-05:00");
    EXPECT_EQ(FormatIsoTime(utcChange, 0), "1999-04-04T03:00:00-04:00");

    // One formatter over samples 7 s apart, as an export runs it, against one-off texts.
    IsoTimeFormatter formatter;
    for (std::time_t t = utcChange - 300; t < utcChange + 300; t += 7) {
        std::string text;
        formatter.Append(t, 0, text);
        ASSERT_EQ(text, FormatIsoTime(t, 0)) << t - utcChange;
    }
}

TEST(DisplayUnit, ShowsTheCataloguesAsteriskAsTheDegreeSign) {
    EXPECT_EQ(DisplayUnit("*C"), "\u00B0C");
    EXPECT_EQ(DisplayUnit("*F"), "\u00B0F");
    EXPECT_EQ(DisplayUnit("gm/M3"), "gm/M3");
}

TEST(TextToUtf8, KeepsUtf8AndReadsOtherTextsAsLatin1) {
    EXPECT_EQ(TextToUtf8("Lake \u00B0"), "Lake \u00B0");
    EXPECT_EQ(TextToUtf8("Lake \xB0"), "Lake \u00B0");
    EXPECT_EQ(TextToUtf8("\xC3"), "\u00C3");            // a lead byte with nothing after it
    EXPECT_EQ(TextToUtf8("\xC0\xAF"), "\u00C0\u00AF");  // an overlong '/'
}

}  // namespace
}  // namespace vs::test
