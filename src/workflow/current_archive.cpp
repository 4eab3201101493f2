#include "workflow/current_archive.h"

#include "protocol/logger_vocabulary.h"

namespace vs {

ResultCode OpenCurrentArchive(ArchiveSession& session, std::uint16_t port, std::uint16_t& archive) {
    session.SetPort(port);
    ResultCode rc = session.Connect();
    if (rc != rc::kOk) {
        session.Disconnect();
        return rc;
    }
    rc = session.CurrentArchive(archive);
    // A time-out leaves a number that names no archive as well.
    if (rc == rc::kOk && !IsArchiveNumber(archive))
        rc = rc::kMalformed;
    if (rc == rc::kOk)
        rc = session.SelectArchive(archive);
    if (rc == rc::kOk)
        rc = session.ReadHeader();
    if (rc != rc::kOk)
        session.End();
    return rc;
}

}  // namespace vs
