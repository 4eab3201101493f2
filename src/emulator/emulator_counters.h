// What went over the line during a run, counted by the logger: enough to work out the least
// time the line itself needed (10 bits a byte at the speed it went at), whatever the clock
// of the run says.
#pragma once

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>

namespace vs {

struct EmulatorCounters {
    std::uint64_t bytesReceived = 0;  // from the PC, understood or not
    std::uint64_t bytesSent = 0;
    std::uint64_t answers = 0;  // received bytes that the logger answered
    std::uint64_t garbled = 0;  // received at a speed other than the logger's
    std::map<std::uint32_t, std::uint64_t> receivedAtBaud;  // the PC's speed
    std::map<std::uint32_t, std::uint64_t> sentAtBaud;      // the logger's speed
};

// Seconds that the counted bytes occupy the line, both directions one after the other (the
// logger only ever answers, so the two never overlap).
double LineSeconds(const EmulatorCounters& counters);

// {"bytesReceived": .., "bytesSent": .., "answers": .., "garbled": ..,
//  "receivedAtBaud": {"1200": ..}, "sentAtBaud": {..}, "lineSeconds": ..}
nlohmann::json CountersJson(const EmulatorCounters& counters);

}  // namespace vs
