// Decoding figures: the in-process benchmark (decode_bench, Google Benchmark) run as a child
// and read back from its JSON, and `vaultscan export` of each preset's full archive to CSV
// timed as a whole process.
#pragma once

#include <string>
#include <vector>

#include "child_process.h"

namespace vs::bench {

struct DecodeFigure {
    std::string label;  // the preset layout (", wrapped" for the ring)
    int preset = 0;
    bool wrapped = false;
    // The fastest repetition: the machine may be shared, and other work only ever adds time.
    double loadMs = 0;    // LoadImage alone
    double decodeMs = 0;  // LoadImage and every value through SampleValue
    double medianDecodeMs = 0;
    double rowsMs = 0;  // LoadImage and every row through SampleValues
    double medianRowsMs = 0;
    double points = 0;
    double measurements = 0;
    double samplesPerSecond = 0;  // row by row
    double valuesPerSecond = 0;
};

// Runs decode_bench with `repetitions`. False with `error` set when
// the benchmark did not run or its output could not be read.
bool RunDecodeBench(const std::string& binDir, const std::string& workDir, int repetitions,
                    std::vector<DecodeFigure>& figures, std::string& error);

struct ExportFigure {
    std::string label;
    int preset = 0;
    double points = 0;
    double measurements = 0;
    double medianMs = 0;  // wall time of the whole command
    double fastestMs = 0;
    double csvBytes = 0;
    double catMs = 0;  // `cat` writing the same CSV: the floor
    long maxRssKb = 0;
    std::string problem;  // set when the command failed
};

// `vaultscan export FILE -o OUT --format csv` of every preset's full 64 KB archive,
// `repetitions` times each.
std::vector<ExportFigure> RunExports(const std::string& binDir, const std::string& workDir,
                                     int repetitions);

}  // namespace vs::bench
