// A logger's record at scale: record_bench (the series of 100 full archives, their export on
// every core, 10,000 files recorded in the library) and library_bench (listing 10,000
// records) run as children, and the same 100 files exported by `vaultscan export` and
// written by `cat`, the floor that any export is measured against.
#pragma once

#include <string>
#include <vector>

namespace vs::bench {

// The Markdown section; false with `error` set when a program failed.
bool RunRecordBench(const std::string& binDir, const std::string& workDir, int repetitions,
                    std::string& section, std::string& error);

// The fastest of `repetitions` runs of `cat inputs...` with its output to `output`, in ms; 0
// when cat could not be run.
double CatFloorMs(const std::vector<std::string>& inputs, const std::string& output,
                  int repetitions);

}  // namespace vs::bench
