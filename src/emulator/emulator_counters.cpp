/*
 * Turns the byte counts of a run into line time and a JSON report, which includes that time.
 */
#include "emulator/emulator_counters.h"

namespace vs {

double LineSeconds(const EmulatorCounters& counters) {
    double seconds = 0;
    for (const auto* perBaud : {&counters.receivedAtBaud, &counters.sentAtBaud}) {
        // Ten bits go over the line for each byte, so 1200 bytes at 1200 baud take 10 seconds.
        // Bytes counted at speed 0 add no time, which also avoids dividing by zero.
        for (const auto& [baud, count] : *perBaud) {
            if (baud > 0) {
                seconds += static_cast<double>(count) * 10.0 / baud;
            }
        }
    }
    return seconds;
}

nlohmann::json CountersJson(const EmulatorCounters& counters) {
    auto perBaud = [](const std::map<std::uint32_t, std::uint64_t>& counts) {
        // Starting from an object makes an empty map come out as {} and not as null. The speeds
        // become text because JSON keys are strings.
        nlohmann::json out = nlohmann::json::object();
        for (const auto& [baud, count] : counts) {
            out[std::to_string(baud)] = count;
        }
        return out;
    };
    nlohmann::json j;
    j["bytesReceived"] = counters.bytesReceived;
    j["bytesSent"] = counters.bytesSent;
    j["answers"] = counters.answers;
    j["garbled"] = counters.garbled;
    j["receivedAtBaud"] = perBaud(counters.receivedAtBaud);
    j["sentAtBaud"] = perBaud(counters.sentAtBaud);
    j["lineSeconds"] = LineSeconds(counters);
    return j;
}

}  // namespace vs
