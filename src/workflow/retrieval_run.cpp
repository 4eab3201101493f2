#include "workflow/retrieval_run.h"

#include <cstdio>
#include <memory>
#include <string>

#include "protocol/archive_session.h"
#include "protocol/logger_probe.h"

namespace vs {

namespace {

constexpr std::uint16_t kSupportedDeviceType = 8;
constexpr std::uint16_t kArchiveNumbers = 8;

std::string DetailText(std::uint16_t fileNumber) {
    char text[40];
    std::snprintf(text, sizeof text, "Retrieving File #%hu of 8", fileNumber);
    return text;
}

std::string ReadingText(std::uint32_t serial) {
    char text[48];
    std::snprintf(text, sizeof text, "Reading logger: %lu", static_cast<unsigned long>(serial));
    return text;
}

// What is still to come: the rest of this archive and, for each archive after it, a memory
// of the same size.
void ReportBytesToCome(ArchiveSession& session, std::uint16_t archivesAfter,
                       RetrievalProgress& progress) {
    const std::uint64_t bytes =
        session.Remaining() + std::uint64_t{archivesAfter} * session.Total();
    progress.SetBytesToCome(bytes, session.Link().Speed());
}

// Header, data and completion of the selected archive (steps that, when they fail, leave
// the run going on with the next archive). On success the image goes into the slot.
// `archivesAfter` archives are still to be read after this one.
ResultCode ReadSelectedArchive(ArchiveSession& session, ArchiveSlot& slot, std::uint16_t i,
                               std::uint16_t archivesAfter, bool showSerial,
                               RetrievalProgress& progress) {
    ResultCode rc = session.ReadHeader();
    if (rc == 0 && showSerial) {
        std::unique_ptr<LoggerImage> image = session.TakeImage();
        progress.SetStatusText(ReadingText(image->SerialNumber()));
        session.AttachImage(std::move(image));
    }
    if (rc == 0)
        rc = session.Prepare();
    if (rc == 0) {
        ReportBytesToCome(session, archivesAfter, progress);
        std::uint32_t last = 50;
        while (session.Remaining() > 0) {
            rc = session.ReadNext();
            if (rc != 0)
                break;
            if (last - session.Remaining() >= 50) {
                progress.SetPos(static_cast<std::int32_t>(session.PercentDone() + 100.0 * i));
                ReportBytesToCome(session, archivesAfter, progress);
                last = session.Remaining();
            }
        }
    }
    if (rc != 0) {
        slot.result = rc;
        session.End();
        return rc;
    }
    rc = session.Complete();
    // Every byte has arrived and been checked by now; a logger that then fails to answer
    // its goodbye does not take the archive back. The run still hears of the failure.
    if (rc != rc::kTimesNotIncreasing && session.Image() != nullptr) {
        slot.image = session.TakeImage();
        slot.result = 0;
    } else {
        slot.result = rc;
    }
    return rc;
}

}  // namespace

RetrievalRun::RetrievalRun(PortFactory ports) : ports_(std::move(ports)) {}

ResultCode RetrievalRun::RetrieveArchives(std::uint16_t port, std::uint16_t count,
                                          ArchiveSlots& slots, RetrievalProgress& progress) {
    LoggerProbe probe(ports_);
    progress.SetRange(0, 800);
    progress.SetDetailText("");
    progress.SetPos(0);
    progress.SetStatusText("Contacting Logger...");

    std::uint16_t deviceType = 0;
    std::uint16_t level = 0;
    ResultCode rc = probe.Identify(port, &deviceType, &level);
    if (rc != 0)
        return rc;
    if (deviceType != kSupportedDeviceType)
        return rc::kWrongDevice;
    progress.SetStatusText("TOVIK R41 Found...");

    std::uint16_t archive = 0;
    const std::size_t usable = count < kArchiveSlotCount ? count : kArchiveSlotCount;
    for (std::uint16_t i = 0; i < usable; ++i) {
        ArchiveSlot& slot = slots[i];
        auto session = std::make_unique<ArchiveSession>(ports_);
        session->SetPort(port);
        rc = session->Connect();
        if (rc != 0)
            return rc;
        progress.SetDetailText(DetailText(static_cast<std::uint16_t>(i + 1)));
        if (i == 0) {
            rc = session->CurrentArchive(archive);
            // The logger numbers its archives 0 to 7; anything else (or nothing) would have us
            // select and step through numbers that mean nothing.
            if (rc == 0 && archive >= kArchiveNumbers)
                rc = rc::kMalformed;
            if (rc != 0) {
                slots[0].result = rc;
                return rc;
            }
            slots.currentArchive = archive;
        }
        rc = session->SelectArchive(archive);
        if (rc != 0) {
            slot.result = rc;
            return rc;
        }
        rc = ReadSelectedArchive(*session, slot, i, static_cast<std::uint16_t>(usable - i - 1),
                                 i == 0, progress);
        archive = StepArchiveNumber(archive);
    }
    progress.SetStatusText("Completed.");
    return rc;
}

ResultCode RetrievalRun::RetryArchive(std::uint16_t port, std::size_t row, ArchiveSlots& slots,
                                      RetrievalProgress& progress) {
    const std::optional<std::uint16_t> archive = slots.ArchiveNumberOfRow(row);
    if (!archive)
        return rc::kMalformed;
    const auto i = static_cast<std::uint16_t>(row);
    progress.SetRange(static_cast<std::uint16_t>(100 * i),
                      static_cast<std::uint16_t>(100 * i + 100));
    progress.SetPos(100 * i);
    progress.SetStatusText("Contacting Logger...");
    progress.SetDetailText(DetailText(static_cast<std::uint16_t>(i + 1)));

    ArchiveSession session(ports_);
    session.SetPort(port);
    ResultCode rc = session.Connect();
    if (rc != 0)
        return rc;  // the logger is not there: the slot keeps what it recorded
    rc = session.SelectArchive(*archive);
    if (rc != 0) {
        slots[row].result = rc;
        return rc;
    }
    rc = ReadSelectedArchive(session, slots[row], i, 0, false, progress);
    if (rc == 0)
        progress.SetStatusText("Completed.");
    return rc;
}

}  // namespace vs
