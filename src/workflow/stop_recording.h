// Stopping the logger's recording: a session is opened as for a retrieval (wake-up,
// identification, speed), then F (0x46) ends the recording and the conversation. The
// archives stay on the logger; the next launch starts a new deployment.
#pragma once

#include <cstdint>

#include "core/result_code.h"
#include "link/port_link.h"

namespace vs {

// Stops the recording of the logger on `port` (the port number); 0 once it has stopped.
ResultCode StopRecording(const PortFactory& ports, std::uint16_t port);

}  // namespace vs
