// What the tables of a report say, as text: no drawing here, so that the words can be read
// and checked apart from the page they go on.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "report/report_section.h"

namespace vs {

using TextRows = std::vector<std::vector<std::string>>;

// The logger's and the deployment's facts, as (name, value) rows: logger, serial number,
// deployment, description, first and last sample, samples, interval, the range reported,
// the time zone, the file and its SHA-256.
std::vector<std::pair<std::string, std::string>> FactRows(const ReportSection& section,
                                                          TimeBase base);

// One row per measurement: its column (suffixed when calibrated), samples, minimum, maximum,
// mean, mean kinetic temperature, limits, time within, above and below, excursions.
std::vector<std::string> StatisticsHeader();
TextRows StatisticsRows(const ReportSection& section);

// The counted excursions of every limited measurement, at most `most` of each (the first,
// the longest and the last always among them); `left` tells how many were left out.
std::vector<std::string> ExcursionHeader();
TextRows ExcursionRows(const ReportSection& section, TimeBase base, std::size_t most,
                       std::size_t& left);

// The lines under the tables: each limit with the rule it came from and the minimum length
// of an excursion, the activation energy used, each calibration applied (or that none was),
// and what is odd about the archive.
std::vector<std::string> NoteLines(const ReportSection& section, const ReportOptions& options);

// "12h 5m (98.2 %)": to the minute from an hour on.
std::string DurationShare(double seconds, double share);

}  // namespace vs
