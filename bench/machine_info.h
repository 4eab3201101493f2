// What the figures ran on: processors, kernel, compiler and how busy the machine was.
#pragma once

#include <string>

namespace vs::bench {

struct MachineInfo {
    unsigned processors = 0;  // online, as nproc counts them
    std::string cpuModel;     // "model name" of /proc/cpuinfo
    std::string kernel;       // uname -sr
    std::string compiler;     // the compiler that built the driver (and the tool with it)
    std::string buildType;
};

MachineInfo ReadMachineInfo();

// The 1-, 5- and 15-minute load averages as /proc/loadavg gives them.
std::string LoadAverage();

// The commit the tool was built from ("4e2d538", "4e2d538 with local changes"), or empty
// outside a git checkout. Asks git, which only reads.
std::string SourceRevision(const std::string& sourceDir);

}  // namespace vs::bench
