/*
 * Connects, then sends the stop; a failed stop is followed by End, while a failed connect leaves
 * reached false. The open error is copied out regardless.
 */
#include "workflow/stop_recording.h"

#include "protocol/archive_session.h"

namespace vs {

StopResult StopRecording(const PortFactory& ports, std::uint16_t port) {
    ArchiveSession session(ports);
    session.SetPort(port);
    StopResult out;
    out.result = session.Connect();
    if (out.result == rc::kOk) {
        out.reached = true;
        out.result = session.Stop();
        if (out.result != rc::kOk)
            session.End();
    }
    out.openError = session.Link().LastOpenError();
    return out;
}

}  // namespace vs
