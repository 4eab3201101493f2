// The viewer's figures: viewer_bench run as a child on the offscreen platform, its Markdown
// section read back.
#pragma once

#include <string>

namespace vs::bench {

// False with `error` set when viewer_bench is missing (a build without the GUI) or failed.
bool RunViewerBench(const std::string& binDir, const std::string& workDir, int repetitions,
                    std::string& section, std::string& error);

}  // namespace vs::bench
