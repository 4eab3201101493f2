/*
 * Checks that viewer_bench exists, sets Qt's offscreen platform in the environment and then starts
 * the program, which inherits it.
 */
#include "viewer_figures.h"

#include <cstdlib>
#include <filesystem>

#include "child_process.h"

namespace vs::bench {

bool RunViewerBench(const std::string& binDir, const std::string& workDir, int repetitions,
                    std::string& section, std::string& error) {
    const std::string program = binDir + "/viewer_bench";
    if (!std::filesystem::exists(program)) {
        error = program + " is missing (configure with VAULTSCAN_GUI=ON)";
        return false;
    }
    // The child inherits the platform: no display is needed.
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Two more than asked for: 3 becomes 5. viewer_bench refuses more than 100.
    return RunSectionProgram(program,
                             {"--work", workDir, "--reps", std::to_string(repetitions + 2)},
                             workDir, section, error);
}

}  // namespace vs::bench
