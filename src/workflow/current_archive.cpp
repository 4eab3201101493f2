#include "workflow/current_archive.h"

namespace vs {

namespace {
constexpr std::uint16_t kArchiveNumbers = 8;
}  // namespace

ResultCode OpenCurrentArchive(ArchiveSession& session, std::uint16_t port, std::uint16_t& archive) {
    session.SetPort(port);
    ResultCode rc = session.Connect();
    if (rc != rc::kOk) {
        session.Disconnect();
        return rc;
    }
    rc = session.CurrentArchive(archive);
    // Only 0 to 7 name an archive; anything else (a time-out included) selects nothing.
    if (rc == rc::kOk && archive >= kArchiveNumbers)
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
