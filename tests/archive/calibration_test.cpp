/*
 * Follows a calibration from JSON text to corrected samples. Parse turns text into entries or a
 * named problem; CalibrationFor picks the entry in force for a serial number, measurement and
 * time, converted to the unit of the series; ArchiveSeries::Calibrate then shifts the sample
 * values. Offset, TwoPoint and Entry build the inputs by hand, so that selection, arithmetic and
 * wording are tested apart from the parser.
 */
#include "archive/calibration.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "archive/archive_series.h"
#include "archive/calibration_file.h"
#include "archive/json_file.h"
#include "image/archive_builder.h"
#include "support/image_fixtures.h"

namespace vs {
namespace {

// Leaves `kind` at its default, so the tests depend on a fresh Correction being an offset.
Correction Offset(double offset, const char* unit = "°C") {
    Correction c;
    c.offset = offset;
    c.unit = unit;
    return c;
}

// In each point the reading comes first and the right value second; swapping them would invert the
// correction.
Correction TwoPoint(ReferencePoint a, ReferencePoint b, const char* unit = "%") {
    Correction c;
    c.kind = CorrectionKind::kTwoPoint;
    c.points[0] = a;
    c.points[1] = b;
    c.unit = unit;
    return c;
}

TEST(Correction, OffsetAndTwoPointLine) {
    EXPECT_FLOAT_EQ(Offset(-0.3).Apply(20), 19.7f);
    const Correction line = TwoPoint({10, 11}, {80, 78});  // reads 10 where 11 is right
    EXPECT_FLOAT_EQ(line.Apply(10), 11);
    EXPECT_FLOAT_EQ(line.Apply(80), 78);
    // 45 lies midway between the readings 10 and 80, so the result lies midway between 11 and 78:
    // 11 + 35 * 67 / 70 = 44.5.
    EXPECT_FLOAT_EQ(line.Apply(45), 44.5f);
    EXPECT_TRUE(std::isnan(line.Apply(std::numeric_limits<float>::quiet_NaN())));
    std::vector<float> values{10, 80};
    ApplyCorrection(line, values);
    EXPECT_EQ(values, (std::vector<float>{11, 78}));
    // Two points at one reading give no slope (the divisor would be 10 - 10), so Problem must
    // report them; an empty text means the correction is usable.
    EXPECT_NE(TwoPoint({10, 11}, {10, 12}).Problem(), "");
    EXPECT_EQ(line.Problem(), "");
}

TEST(Correction, TemperatureUnitsConvert) {
    // An offset is a difference of temperatures: 0.5 °C is 0.9 °F, with no 32 added.
    EXPECT_NEAR(CorrectionInUnit(Offset(0.5), "°F")->offset, 0.9, 1e-12);
    // Unlike an offset, both numbers of a point are temperatures, so here the 32 does count.
    const Correction celsius = TwoPoint({0, 0.2}, {40, 39.5}, "°C");
    const auto fahrenheit = CorrectionInUnit(celsius, "°F");
    ASSERT_TRUE(fahrenheit);
    // 68 °F is 20 °C, which the line corrects to 0.2 + 20 * 39.3 / 40 = 19.85 °C, or 67.73 °F.
    // Converting before or after correcting must agree.
    EXPECT_NEAR(fahrenheit->Apply(68), celsius.Apply(20) * 9 / 5 + 32, 1e-4);
    // A percentage has no equivalent in °F, so the result is empty instead of an unconverted
    // offset.
    EXPECT_FALSE(CorrectionInUnit(Offset(1, "%"), "°F"));
}

// An empty `validFrom` means the entry applies at any time; `setAt` is when it was recorded.
CalibrationEntry Entry(std::int64_t id, std::uint32_t serial, const char* measurement,
                       Correction correction, std::optional<std::int64_t> validFrom = {},
                       std::int64_t setAt = 0) {
    CalibrationEntry entry;
    entry.id = id;
    entry.serial = serial;
    entry.measurement = measurement;
    entry.correction = std::move(correction);
    entry.validFrom = validFrom;
    entry.setAt = setAt;
    return entry;
}

TEST(CalibrationFor, TheEntryInForceForTheLoggerAndMeasurement) {
    const MeasurementLabel celsius{"Temperature", "°C", "Temperature (°C) [ch 0]", {0}};
    const MeasurementLabel fahrenheit{"Temperature", "°F", "Temperature (°F) [ch 0]", {0}};
    const MeasurementLabel other{"Temperature", "°C", "Temperature (°C) [ch 3]", {3}};
    const std::vector<CalibrationEntry> entries{
        Entry(1, 7, "Temperature (°C)", Offset(0.1), std::nullopt, 100),
        Entry(2, 7, "Temperature (°C) [ch 0]", Offset(0.5), 1000, 200),
        Entry(3, 7, "Temperature (°C) [ch 0]", Offset(0.7), 1000, 300),  // recorded later
        Entry(4, 8, "Temperature (°C)", Offset(9)),
    };
    // Before the later entries were valid, the one for always applies.
    EXPECT_EQ(CalibrationFor(entries, 7, celsius, 999)->id, 1);
    // The start time is inclusive: at 1000 entries 2 and 3 both apply, and 3, set at 300, beats 2,
    // set at 200.
    EXPECT_EQ(CalibrationFor(entries, 7, celsius, 1000)->id, 3);
    // Entries 2 and 3 name channel 0, so channel 3 falls back to entry 1, whose name carries no
    // channel.
    EXPECT_EQ(CalibrationFor(entries, 7, other, 5000)->id, 1);
    // The twin in °F gets the same correction in its unit.
    const auto twin = CalibrationFor(entries, 7, fahrenheit, 5000);
    ASSERT_TRUE(twin);
    EXPECT_EQ(twin->id, 3);
    // 0.7 °C becomes 1.26 °F, although no entry names °F.
    EXPECT_NEAR(twin->correction.offset, 0.7 * 9 / 5, 1e-12);
    EXPECT_EQ(twin->correction.unit, "°F");
    EXPECT_FALSE(CalibrationFor(entries, 9, celsius, 5000));
}

TEST(CalibrationNaming, ColumnTextAndNote) {
    EXPECT_EQ(CalibratedColumn("RH (%)"), "RH (%) [calibrated]");
    EXPECT_EQ(CorrectionText(Offset(-0.3)), "offset -0.3 °C");
    EXPECT_EQ(CorrectionText(Offset(0.25)), "offset +0.25 °C");
    EXPECT_EQ(CorrectionText(TwoPoint({11.2, 10}, {74.1, 75})),
              "two-point: 11.2 % read as 10 %, 74.1 % read as 75 %");
    CalibrationEntry entry = Entry(0, 7, "RH (%)", TwoPoint({11.2, 10}, {74.1, 75}));
    entry.setBy = "J. Doe";
    entry.source = "library";
    entry.note = "certificate 4711";
    EXPECT_EQ(CalibrationNote("RH (%)", entry),
              "RH (%): calibrated, two-point: 11.2 % read as 10 %, 74.1 % read as 75 %, set by "
              "J. Doe (library), certificate 4711");
    // Being const, `json` cannot gain a missing key on lookup, so the null check below needs
    // "valid_from" to be written out.
    const auto json = CalibrationJson(entry);
    EXPECT_EQ(json["kind"], "two-point");
    EXPECT_EQ(json["points"][1]["actual"], 75);
    EXPECT_EQ(json["set_by"], "J. Doe");
    EXPECT_TRUE(json["valid_from"].is_null());
}

// Reports a syntax error the same way as a bad entry, as a problem without entries, so callers
// check one result type.
CalibrationFile Parse(const char* text) {
    nlohmann::json document;
    std::string problem;
    if (!ParseJsonText(text, "cal.json", document, problem))
        return {{}, problem};
    return CalibrationsOfJson(document, "cal.json");
}

TEST(CalibrationFile, ReadsEntries) {
    const CalibrationFile file = Parse(R"js({ "calibrations": [
        { "serial": 7, "measurement": "Temperature (°C) [ch 0]", "offset": -0.3 },
        { "serial": 7, "measurement": "RH (%)", "valid_from": "2024-01-01T00:00Z",
          "points": [ { "reading": 11.2, "actual": 10 }, { "reading": 74.1, "actual": 75 } ],
          "set_by": "J. Doe", "note": "certificate 4711" } ] })js");
    ASSERT_EQ(file.problem, "");
    ASSERT_EQ(file.entries.size(), 2u);
    // The JSON has no unit key; the unit comes from the brackets in the measurement name.
    EXPECT_EQ(file.entries[0].correction.unit, "°C");
    EXPECT_EQ(file.entries[0].source, "cal.json");
    EXPECT_EQ(file.entries[1].correction.kind, CorrectionKind::kTwoPoint);
    EXPECT_EQ(file.entries[1].correction.unit, "%");
    // Midnight UTC on 1 January 2024, in seconds since 1970.
    EXPECT_EQ(file.entries[1].validFrom, 1704067200);
}

TEST(CalibrationFile, EveryFaultIsNamed) {
    // Pairs a faulty text with a fragment its message must contain.
    const std::pair<const char*, const char*> cases[] = {
        {R"js({"calibrations": [{"serial": 7, "measurement": "T (°C)"}]})js",
         "cal.json, calibration 1: give either \"offset\" or \"points\""},
        {R"js({"calibrations": [{"serial": 7, "measurement": "T (°C)", "offset": 1,
              "points": []}]})js",
         "give either"},
        {R"js({"calibrations": [{"measurement": "T (°C)", "offset": 1}]})js", "\"serial\""},
        {R"js({"calibrations": [{"serial": 7, "measurement": "T", "points": [
              {"reading": 1, "actual": 2}, {"reading": 1, "actual": 3}]}]})js",
         "same reading"},
        {R"js({"calibrations": [{"serial": 7, "measurement": "T", "offset": 1, "from": 0}]})js",
         "unknown key \"from\""},
        {R"js({"calibrations": [{"serial": 7, "measurement": "T", "offset": 1,
              "valid_from": "soon"}]})js",
         "\"valid_from\": "},
    };
    for (const auto& [text, words] : cases) {
        const CalibrationFile file = Parse(text);
        EXPECT_TRUE(file.entries.empty()) << text;
        EXPECT_NE(file.problem.find(words), std::string::npos) << text << "\n" << file.problem;
    }
}

TEST(CalibrationFile, UnitInName) {
    EXPECT_EQ(UnitInName("Temperature (°C) [ch 0]"), "°C");
    EXPECT_EQ(UnitInName("RH (%)"), "%");
    EXPECT_EQ(UnitInName("Battery"), "");
}

TEST(ArchiveSeriesCalibration, CorrectsOnceAndNamesTheCorrection) {
    ArchivePlan plan;  // temperature and humidity
    plan.samples = test::SampleBytes(20, 3);
    const auto image = test::LoadBuilt(BuildArchive(plan));
    // Stays uncorrected as the baseline for the comparison below.
    const ArchiveSeries stored(*image);
    ArchiveSeries series(*image);
    const std::vector<CalibrationEntry> entries{
        Entry(1, plan.serialNumber, "Temperature (°C)", Offset(1.0))};
    const std::size_t corrected = series.Calibrate(entries, plan.serialNumber);
    // A second call must change nothing; a repeated correction would show below as a shift of 2.0
    // instead of 1.0.
    EXPECT_EQ(series.Calibrate(entries, plan.serialNumber), 0u);
    std::size_t temperatures = 0;
    for (std::size_t s = 0; s < series.SeriesCount(); ++s) {
        const SeriesInfo& info = series.Info(s);
        const bool temperature = info.quantity == "Temperature";
        // The offset of 1.0 °C is 1.8 in the °F series, while humidity must stay untouched.
        const double shift = !temperature ? 0.0 : info.unit == "°C" ? 1.0 : 1.8;
        EXPECT_EQ(info.calibration.has_value(), shift != 0) << info.column;
        temperatures += shift != 0;
        for (std::uint32_t i = 0; i < series.SampleCount(); ++i)
            EXPECT_NEAR(series.Values(s)[i], stored.Values(s)[i] + shift, 1e-4) << info.column;
    }
    EXPECT_EQ(corrected, temperatures);
    EXPECT_GE(temperatures, 2u);  // both units
    // Needs a fresh series: `series` is already calibrated and would return 0 whatever the serial
    // number.
    ArchiveSeries otherLogger(*image);
    EXPECT_EQ(otherLogger.Calibrate(entries, plan.serialNumber + 1), 0u);
}

}  // namespace
}  // namespace vs
