#include "workflow/stop_recording.h"

#include "protocol/archive_session.h"

namespace vs {

ResultCode StopRecording(const PortFactory& ports, std::uint16_t port) {
    ArchiveSession session(ports);
    session.SetPort(port);
    const ResultCode connected = session.Connect();
    return connected != rc::kOk ? connected : session.Stop();
}

}  // namespace vs
