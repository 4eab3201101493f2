// The printed report's figures: report_bench run as a child, its Markdown section read back.
#pragma once

#include <string>

namespace vs::bench {

// False with `error` set when report_bench is missing or failed.
bool RunReportBench(const std::string& binDir, const std::string& workDir, int repetitions,
                    std::string& section, std::string& error);

}  // namespace vs::bench
