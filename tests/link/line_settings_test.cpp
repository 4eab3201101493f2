// Settings texts: what the parser understands, what it refuses, and the texts SetSpeed uses.
#include "link/line_settings.h"

#include <gtest/gtest.h>

#include <optional>

namespace vs {
namespace {

// Checks that mode texts and LineSettings values convert both ways. ParseSettingsText changes only
// the fields a text gives and leaves the settings alone when it refuses, ResolveSettings supplies
// the start settings when there is no text, and SpeedSettingsText writes texts the parser must
// read back to the same rate.
bool operator==(const LineSettings& a, const LineSettings& b) {
    return a.baud == b.baud && a.parity == b.parity && a.dataBits == b.dataBits &&
           a.stopBits == b.stopBits;
}

TEST(LineSettingsTest, ParsesModeTexts) {
    // Parity e, 7 data bits and 2 stop bits show which fields were kept: "COM1:24,,8" sets the
    // rate and data bits, so e and 2 survive.
    const LineSettings start{4800, 'e', 7, 2};
    const struct {
        const char* text;
        std::optional<LineSettings> parsed;  // nothing: refused
    } cases[] = {
        {"COM3:57,n,8,1", LineSettings{57600, 'n', 8, 1}},
        {"COM?:9600,N,8,1", LineSettings{9600, 'n', 8, 1}},
        {"COM1:19,n,8,1", LineSettings{19200, 'n', 8, 1}},
        {"COM1:12,n,8,1", LineSettings{1200, 'n', 8, 1}},
        {"38400,o,7,2", LineSettings{38400, 'o', 7, 2}},
        {"COM1: 96 , n , 8 , 1 ", LineSettings{9600, 'n', 8, 1}},
        {"COM1:115200", LineSettings{115200, 'e', 7, 2}},  // fields left out are kept
        {"COM1:24,,8", LineSettings{2400, 'e', 8, 2}},
        {"COM1:1234,n,8,1", std::nullopt},  // not a rate
        {"COM1:,n,8,1", std::nullopt},      // no rate
        {"COM1:96,m,8,1", std::nullopt},    // mark parity
        {"COM1:96,n,9,1", std::nullopt},
        {"COM1:96,n,8,1.5", std::nullopt},
        {"COM1:96,n,8,1,x", std::nullopt},
        {"COM1:96x,n,8,1", std::nullopt},
        {"nonsense", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        LineSettings settings = start;
        EXPECT_EQ(ParseSettingsText(c.text, settings), c.parsed.has_value());
        // A refused text must leave no half-parsed values behind, so the result is compared with
        // the starting settings.
        EXPECT_TRUE(settings == c.parsed.value_or(start));
    }
}

TEST(LineSettingsTest, NoTextMeansTheLoggerStartSettings) {
    // The cast gives both list elements the type const char*, without which the list's type cannot
    // be deduced.
    for (const char* text : {static_cast<const char*>(nullptr), ""}) {
        // Each field differs from the expected result, so one left unset would show.
        LineSettings settings{57600, 'e', 7, 2};
        ASSERT_TRUE(ResolveSettings(text, 1, settings));
        EXPECT_TRUE(settings == (LineSettings{1200, 'n', 8, 1}));
    }
}

TEST(LineSettingsTest, SpeedTextsCoverTheSevenProtocolRates) {
    const struct {
        std::uint32_t baud;
        const char* text;
    } cases[] = {
        {1200, "COM3:12,n,8,1"},
        {2400, "COM3:24,n,8,1"},
        {4800, "COM3:48,n,8,1"},
        {9600, "COM3:96,n,8,1"},
        {19200, "COM3:19,n,8,1"},
        {38400, "COM3:38,n,8,1"},
        {57600, "COM3:57,n,8,1"},
        {115200, ""},
        {300, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.baud);
        const std::string text = SpeedSettingsText(c.baud, 3);
        EXPECT_EQ(text, c.text);
        LineSettings settings;
        // Only rates that have a text make the round trip through the parser.
        if (!text.empty()) {
            ASSERT_TRUE(ParseSettingsText(text, settings));
            EXPECT_EQ(settings.baud, c.baud);
        }
    }
    EXPECT_EQ(SpeedSettingsText(57600, 12), "COM12:57,n,8,1");
}

}  // namespace
}  // namespace vs
