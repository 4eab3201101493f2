// A record of everything that crosses the logger's line, for a report about a real logger:
// each byte sent and received with its time and the line speed, and the port's opens,
// closes, speed changes and breaks. A traced port is a decorator that every port a factory
// makes can be put in (TracePorts), so the protocol and the front ends above it are unaware.
//
// The record is text, one event a line:
//
//   # vaultscan line trace, started 2024-05-01T09:30:00Z
//   # seconds since the start, event, line speed in baud, then the event's own fields
//   0.000000 open 1200 /dev/ttyUSB0
//   0.000412 send 1200 55
//   0.031050 recv 1200 55 AA
//   4.120200 speed 57600
//   4.121003 break 57600 on
//   7.121100 break 57600 off
//   9.500000 close 57600
//
// send and recv carry the bytes in hex, up to 16 a line: bytes in the same direction at the
// same speed that follow each other within 2 ms share a line, which keeps the time of its
// first byte. Other events: "open-failed SPEED DEVICE REASON", "purge", "lost" (the device
// went away). Lines starting with # are comments.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "link/port_factory.h"

namespace vs {

class LineTrace {
public:
    // Writes to `file`, which it closes when it goes.
    explicit LineTrace(std::FILE* file);
    ~LineTrace();
    LineTrace(const LineTrace&) = delete;
    LineTrace& operator=(const LineTrace&) = delete;

    enum class Direction { kSend, kReceive };
    void Bytes(Direction direction, std::uint32_t baud, const std::uint8_t* bytes,
               std::size_t count);
    // An event other than bytes: "open", "speed"... with the rest of its line.
    void Event(std::string_view name, std::uint32_t baud, std::string_view fields = {});

    // Ends the last line and flushes; false when anything of the record could not be written.
    bool Finish();

private:
    using Clock = std::chrono::steady_clock;
    void StartLine(std::string_view name, std::uint32_t baud, Clock::time_point at);
    void EndLine();

    std::mutex mutex_;
    std::FILE* file_;
    Clock::time_point start_;
    // The bytes line being filled.
    bool lineOpen_ = false;
    Direction direction_ = Direction::kSend;
    std::uint32_t baud_ = 0;
    std::size_t lineBytes_ = 0;
    Clock::time_point lastByte_;
};

// Puts every port that `ports` makes from now on in a traced port writing to `trace`.
void TracePorts(PortFactory& ports, std::shared_ptr<LineTrace> trace);

}  // namespace vs
