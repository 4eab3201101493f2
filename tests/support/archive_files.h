// Archive files for the tests of the programs: built archives written to a folder, and the
// times a program should print for them, worked out without the local-time conversion the
// programs use.
#pragma once

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>

#include "image/archive_builder.h"
#include "support/file_contents.h"
#include "support/temp_dir.h"

namespace vs::test {

// A fixed zone one hour east of UTC with no daylight saving: wall time is UTC + 1 h, and the
// logger's 1980 epoch (local standard time) is 1979-12-31T23:00:00Z.
inline constexpr const char* kZoneEnv = "TZ=XST-1";
inline constexpr const char* kZoneOffset = "+01:00";

inline std::string WriteArchive(const TempDir& dir, const std::string& name,
                                const ArchivePlan& plan) {
    const std::string path = dir / name;
    WriteBytes(path, BuildArchive(plan).File());
    return path;
}

// ISO text of the wall time `seconds` after 1980-01-01 00:00:00 local standard time.
inline std::string ExpectedIsoTime(std::uint64_t seconds, bool half) {
    std::tm epoch{};
    epoch.tm_year = 80;
    epoch.tm_mday = 1;
    const std::time_t wall = ::timegm(&epoch) + static_cast<std::time_t>(seconds);
    std::tm civil{};
    ::gmtime_r(&wall, &civil);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%s%s", civil.tm_year + 1900,
                  civil.tm_mon + 1, civil.tm_mday, civil.tm_hour, civil.tm_min, civil.tm_sec,
                  half ? ".5" : "", kZoneOffset);
    return text;
}

// Time of sample i of an unwrapped archive: i intervals (half-seconds) after the start.
inline std::string ExpectedSampleTime(const ArchivePlan& plan, std::uint32_t i) {
    const std::uint64_t halfSeconds = static_cast<std::uint64_t>(plan.interval) * i;
    return ExpectedIsoTime(plan.startTime + halfSeconds / 2, halfSeconds % 2 != 0);
}

}  // namespace vs::test
