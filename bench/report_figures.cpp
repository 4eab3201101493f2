/*
 * Runs report_bench from `binDir` through RunSectionProgram and passes on its result; `workDir` is
 * also handed to the program as its scratch folder.
 */
#include "report_figures.h"

#include "child_process.h"

namespace vs::bench {

bool RunReportBench(const std::string& binDir, const std::string& workDir, int repetitions,
                    std::string& section, std::string& error) {
    return RunSectionProgram(binDir + "/report_bench",
                             {"--work", workDir, "--reps", std::to_string(repetitions)}, workDir,
                             section, error);
}

}  // namespace vs::bench
