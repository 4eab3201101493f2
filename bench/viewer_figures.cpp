#include "viewer_figures.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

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
    const std::string out = workDir + "/viewer_bench.md";
    ChildProcess bench;
    if (!bench.Start({program, "--work", workDir, "--reps", std::to_string(repetitions + 2)}, out,
                     workDir + "/viewer_bench.err", error)) {
        return false;
    }
    if (!bench.Wait().Succeeded()) {
        error = "viewer_bench failed (see " + workDir + "/viewer_bench.err)";
        return false;
    }
    std::ifstream in(out);
    std::stringstream text;
    text << in.rdbuf();
    section = text.str();
    return !section.empty();
}

}  // namespace vs::bench
