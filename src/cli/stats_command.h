// `vaultscan stats FILE...`: per stored measurement of each archive, how many values, the
// smallest and largest with their times, the mean and the standard deviation, over the whole
// archive or the samples between --from and --to. A table, or JSON with --json.
#pragma once

#include <optional>
#include <string>

#include "cli/command.h"
#include "cli/file_inputs.h"

namespace vs::cli {

struct StatsOptions : FileInputs {
    std::optional<double> from;  // calendar seconds; none: from the first sample
    std::optional<double> to;    // none: to the last sample
};

Command AddStatsCommand(CLI::App& app);
ExitStatus RunStats(const StatsOptions& options);

}  // namespace vs::cli
