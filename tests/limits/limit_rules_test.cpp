/*
 * These tests take limit rules from their text forms to the rule chosen for a measurement. Range
 * texts go through ReadLimitRange and back through LimitRangeText, JSON texts go through the Parse
 * helper, and ChooseLimits then works on rules built by hand. Readers report a failure as words in
 * a problem string beside the result, so most failure cases look for a telling fragment instead of
 * the full sentence.
 */
#include "limits/limit_rules.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "archive/json_file.h"

namespace vs {
namespace {

// A row either expects limits, with an empty problem, or expects a refusal, where low and high
// stay unset and are not compared.
struct RangeCase {
    const char* name;
    const char* text;
    std::optional<double> low;
    std::optional<double> high;
    const char* problem;  // a part of the words, or empty
};

class LimitRangeTable : public testing::TestWithParam<RangeCase> {};

TEST_P(LimitRangeTable, Reads) {
    const RangeCase& c = GetParam();
    const LimitRange read = ReadLimitRange(c.text);
    // The refusal branch returns early because there is no limit to dereference below.
    if (*c.problem != '\0') {
        EXPECT_FALSE(read.limit);
        EXPECT_NE(read.problem.find(c.problem), std::string::npos) << read.problem;
        return;
    }
    ASSERT_TRUE(read.limit) << read.problem;
    // The optionals are compared whole, so for "..70" the low end must be absent; a low of 0 would
    // fail.
    EXPECT_EQ(read.limit->low, c.low);
    EXPECT_EQ(read.limit->high, c.high);
    // The text form reads back as the same limits.
    const LimitRange again = ReadLimitRange(LimitRangeText(*read.limit));
    ASSERT_TRUE(again.limit);
    EXPECT_EQ(again.limit->low, c.low);
    EXPECT_EQ(again.limit->high, c.high);
}

// Equal ends pass ("4..4") while a low above the high does not ("8..2"). The name of a row becomes
// part of the test's name, so it must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Texts, LimitRangeTable,
    testing::Values(RangeCase{"BothEnds", "2..8", 2.0, 8.0, ""},
                    RangeCase{"HighOnly", "..70", std::nullopt, 70.0, ""},
                    RangeCase{"LowOnly", "-5..", -5.0, std::nullopt, ""},
                    RangeCase{"SpacesAndFractions", " -20.5 .. -15 ", -20.5, -15.0, ""},
                    RangeCase{"OneValue", "4..4", 4.0, 4.0, ""},
                    RangeCase{"Reversed", "8..2", {}, {}, "is above the high limit"},
                    RangeCase{"NoEnd", "..", {}, {}, "neither a low nor a high"},
                    RangeCase{"NoDots", "2-8", {}, {}, "use LOW..HIGH"},
                    RangeCase{
                        "WordForLow", "two..8", {}, {}, "low limit in \"two..8\" is not a number"},
                    RangeCase{"TrailingText", "2..8x", {}, {}, "high limit"},
                    RangeCase{"Infinite", "2..inf", {}, {}, "high limit"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LimitWords, ShowBothEndsOrOne) {
    EXPECT_EQ(LimitWords({2.0, 8.0}, "°C"), "2 to 8 °C");
    EXPECT_EQ(LimitWords({std::nullopt, 70.0}, "%"), "at most 70 %");
    // With an empty unit the words end at the number, without a trailing space.
    EXPECT_EQ(LimitWords({-5.5, std::nullopt}, ""), "at least -5.5");
}

// A text that is not valid JSON comes back as a problem without rules, just like a fault found by
// LimitsOfJson, so callers check both kinds in the same way.
LimitRules Parse(const char* text) {
    nlohmann::json document;
    std::string problem;
    if (!ParseJsonText(text, "limits.json", document, problem))
        return {{}, problem};
    return LimitsOfJson(document, "limits.json");
}

TEST(LimitsFile, ReadsRulesWithTheirSelectors) {
    const LimitRules read = Parse(R"js({
        // comments are allowed
        "limits": [
          { "measurement": "Temperature (°C)", "low": 2, "high": 8, "after": "15m" },
          { "measurement": "RH (%)", "high": 70, "serial": 1234, "description": "Fridge*" } ] })js");
    ASSERT_EQ(read.problem, "");
    ASSERT_EQ(read.rules.size(), 2u);
    // "15m" is held in seconds: 15 * 60 = 900.
    EXPECT_EQ(read.rules[0].after, 900.0);
    // The origin counts limits from 1, although the vector counts from 0.
    EXPECT_EQ(read.rules[0].origin, "limits.json, limit 1");
    EXPECT_EQ(read.rules[1].serial, 1234u);
    EXPECT_EQ(read.rules[1].description, "Fridge*");
    EXPECT_FALSE(read.rules[1].limit.low);
}

TEST(LimitsFile, EveryFaultIsNamed) {
    // One bad rule discards them all: in the fourth case the first limit is valid, yet no rules
    // may come back.
    const std::pair<const char*, const char*> cases[] = {
        {R"js({"limits": [{"measurement": "T", "low": 2, "hihg": 8}]})js",
         "limits.json, limit 1: unknown key \"hihg\""},
        {R"js({"limits": [{"measurement": "T"}]})js", "give \"low\", \"high\" or both"},
        {R"js({"limits": [{"measurement": "T", "low": 9, "high": 8}]})js", "\"low\" is above"},
        {R"js({"limits": [{"measurement": "T", "high": 8}, {"high": 8}]})js",
         "limit 2: \"measurement\""},
        {R"js({"limits": [{"measurement": "T", "high": "8"}]})js", "\"high\" must be a number"},
        {R"js({"limits": [{"measurement": "T", "high": 8, "after": "soon"}]})js",
         "\"after\" must be a duration"},
        {R"js({"limits": [{"measurement": "T", "high": 8, "serial": -1}]})js", "\"serial\""},
        {R"js({"limit": []})js", "unknown key \"limit\""},
        {R"js({"limits": [ })js", "limits.json: parse error at line 1, column 14"},
        {R"js([1, 2])js", "not a JSON object"},
    };
    // The words can include a position: in the unclosed array the unexpected brace is the 14th
    // character, hence column 14.
    for (const auto& [text, words] : cases) {
        const LimitRules read = Parse(text);
        EXPECT_TRUE(read.rules.empty()) << text;
        EXPECT_NE(read.problem.find(words), std::string::npos) << text << "\n" << read.problem;
    }
}

TEST(LimitsFile, AFileThatCannotBeReadSaysWhy) {
    const LimitRules read = ReadLimitsFile("/nonexistent/limits.json");
    EXPECT_NE(read.problem.find("/nonexistent"), std::string::npos) << read.problem;
    // The root folder exists, so this reaches a different failure from the missing path above.
    EXPECT_NE(ReadLimitsFile("/").problem.find("is a folder"), std::string::npos);
}

TEST(LimitArgument, NeedsAMeasurementAndARange) {
    EXPECT_EQ(ReadLimitArgument("RH (%)", "..70").rules.at(0).origin, "--limit");
    EXPECT_NE(ReadLimitArgument("", "..70").problem, "");
    // The refused range is quoted back in the problem.
    EXPECT_NE(ReadLimitArgument("RH (%)", "70").problem.find("\"70\""), std::string::npos);
}

// The result holds one entry for each label: the index of the first fitting rule, or nullopt.
// Order matters: the channel 3 column fits rules 0 and 1 and gets 0, while channel 0 fits only
// rule 1.
TEST(ChooseLimits, FirstRuleThatFitsTheLoggerAndTheMeasurement) {
    const std::vector<MeasurementLabel> labels{
        {"Temperature", "°C", "Temperature (°C) [ch 0]", {0}},
        {"Temperature", "°C", "Temperature (°C) [ch 3]", {3}},
        {"RH", "%", "RH (%)", {1}},
    };
    std::vector<LimitRule> rules(4);
    rules[0].measurement = "temperature (°c) [CH 3]";  // a column, case ignored
    rules[1].measurement = "Temperature (°C)";         // both channels
    rules[2].measurement = "RH (%)";
    rules[2].serial = 99;  // another logger
    rules[3].measurement = "RH (%)";
    rules[3].description = "Fridge ?";

    using Chosen = std::vector<std::optional<std::size_t>>;
    // Rule 2 wants serial 99, so RH falls through to rule 3, whose "?" stands for the "2" in
    // "Fridge 2".
    EXPECT_EQ(ChooseLimits(rules, 1, "Fridge 2", labels), (Chosen{1, 0, 3}));
    EXPECT_EQ(ChooseLimits(rules, 1, "Freezer", labels), (Chosen{1, 0, std::nullopt}));
    // Serial 99 fits rule 2, which names no description, so the empty one here does no harm.
    EXPECT_EQ(ChooseLimits(rules, 99, "", labels), (Chosen{1, 0, 2}));
}

}  // namespace
}  // namespace vs
