// `vaultscan stats FILE...`: per stored measurement of each archive, how many values, the
// smallest and largest with their times, the mean and the standard deviation, over the whole
// archive or the samples between --from and --to. A table, or JSON with --json.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/exit_status.h"

namespace vs::cli {

struct StatsOptions {
    std::vector<std::string> files;
    bool json = false;
    bool utc = false;            // times in UTC instead of local time
    std::optional<double> from;  // calendar seconds; none: from the first sample
    std::optional<double> to;    // none: to the last sample
};

ExitStatus RunStats(const StatsOptions& options);

}  // namespace vs::cli
