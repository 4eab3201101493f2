// Why a retrieval run stopped, in words, for both front ends: the meaning of its result code
// and, where the port did not open, what was wrong with the device.
#pragma once

#include <cstdint>
#include <string>

#include "core/result_code.h"

namespace vs {

// `port` is the port number the run opened. "no such device: /dev/ttyUSB0 (is the adapter
// plugged in?)", "the line speed cannot be set", "a block checksum mismatch"...
std::string ExplainRunResult(ResultCode result, std::uint16_t port);

}  // namespace vs
