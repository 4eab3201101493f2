// Why a retrieval run stopped, in words, for both front ends: the meaning of its result code
// and, where the port did not open, what was wrong with the device.
#pragma once

#include <string>

#include "core/result_code.h"
#include "link/open_error.h"

namespace vs {

// `open` is why the run's own port last failed to open (kNone when it opened). "no such
// device: /dev/ttyUSB0 (is the adapter plugged in?)", "the line speed cannot be set", "a block
// checksum mismatch"...
std::string ExplainRunResult(ResultCode result, const PortOpenError& open);

// Why a row that the run ended with, `runResult`, never came to was not read: a sentence for
// the row. "Not read: the run was cancelled before this archive.", "Not read: the run stopped
// at error #6 (...) before this archive."
std::string NotReadReason(ResultCode runResult, const PortOpenError& open);

}  // namespace vs
