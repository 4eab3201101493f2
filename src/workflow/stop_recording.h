// Stopping the logger's recording: a session is opened as for a retrieval (wake-up,
// identification, speed), then F (0x46) ends the recording and the conversation. The
// archives stay on the logger; the next launch starts a new deployment.
#pragma once

#include <cstdint>

#include "core/result_code.h"
#include "link/open_error.h"
#include "link/port_factory.h"

namespace vs {

struct StopResult {
    ResultCode result = rc::kOk;  // 0 once the logger has stopped
    PortOpenError openError;      // why the port did not open, if it did not
    // The logger answered the wake-up and identification; a failure after that is the
    // logger's answer to F (none, or a wrong one), and the session was ended properly so that
    // the logger is back at 1200 baud for the next conversation.
    bool reached = false;
};

// Stops the recording of the logger on `port`, a port number of `ports`.
StopResult StopRecording(const PortFactory& ports, std::uint16_t port);

}  // namespace vs
