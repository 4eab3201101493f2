// One archive's retrieval as the workflow runs it, on a simulated line: identify the logger,
// then one archive session (connect, current archive, select, header, every block,
// complete). The protocol fuzzer and the seed maker run exactly this.
#pragma once

#include <cstdint>
#include <memory>

#include "core/result_code.h"
#include "image/logger_image.h"
#include "link/simulated_link.h"
#include "workflow/archive_slots.h"

namespace vs::fuzz {

// Options byte (the first byte of a protocol fuzzer input):
//   bit 0  the wake-up style the probe tries first (the process remembers the last one)
//   bit 1  skip the identification and start with the archive session
//   bit 2  instead, the workflow's whole run of eight archives, then one more try of every
//          row that failed
inline constexpr std::uint8_t kAckFirst = 0x01;
inline constexpr std::uint8_t kSkipIdentify = 0x02;
inline constexpr std::uint8_t kWholeRun = 0x04;

struct DriveResult {
    ResultCode identify = rc::kOk;
    ResultCode session = rc::kOk;        // the code of the session step that stopped it, or 0
    std::unique_ptr<LoggerImage> image;  // the archive, when every step succeeded
};

// Aborts when the protocol breaks one of its promises on the way: a port left open after
// Identify or End, a ReadNext that succeeds without progress.
DriveResult DriveRetrieval(SimulatedLine& line, std::uint8_t options);

// The whole run as `vaultscan get --retries 1` makes it. Aborts when the progress bar is set
// outside its range or a port is left open after the run.
void DriveWholeRun(SimulatedLine& line, std::uint8_t options, ArchiveSlots& slots);

}  // namespace vs::fuzz
