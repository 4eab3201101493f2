#include "workflow/retrieval_run.h"

#include <cstdio>
#include <memory>
#include <string>

#include "protocol/archive_session.h"
#include "protocol/logger_probe.h"
#include "protocol/logger_vocabulary.h"

namespace vs {

namespace {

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

}  // namespace

RetrievalRun::RetrievalRun(PortFactory ports) : ports_(std::move(ports)) {}

void RetrievalRun::ReportTransfer(std::uint64_t bytesToCome, std::uint32_t sessionsToBegin,
                                  RetrievalProgress& progress) {
    const std::uint64_t perArchive = transfer_.MeanArchiveBytes().value_or(memorySize_);
    progress.SetTransfer(transfer_.Estimate(
        bytesToCome + std::uint64_t{sessionsToBegin} * perArchive, sessionsToBegin));
}

// Header, data and completion of the selected archive (steps that, when they fail, leave
// the run going on with the next archive). On success the image goes into the slot.
// `archivesAfter` archives are still to be read after this one.
ResultCode RetrievalRun::ReadSelectedArchive(ArchiveSession& session, ArchiveSlots& slots,
                                             std::uint16_t i, std::uint16_t archivesAfter,
                                             bool showSerial, bool current,
                                             RetrievalProgress& progress) {
    ArchiveSlot& slot = slots[i];
    session.SetAskFinalSum(askFinalSum_);
    ResultCode r = session.ReadHeader();
    if (r == rc::kOk && session.Image() != nullptr)
        memorySize_ = session.Image()->MemorySize();
    if (r == rc::kOk && showSerial) {
        std::unique_ptr<LoggerImage> image = session.TakeImage();
        progress.SetStatusText(ReadingText(image->SerialNumber()));
        session.AttachImage(std::move(image));
    }
    if (r == rc::kOk && !current && hooks_.knownArchive && session.Image() != nullptr) {
        if (std::unique_ptr<LoggerImage> copy = hooks_.knownArchive(*session.Image())) {
            session.End();
            slot.image = std::move(copy);
            slot.result = rc::kOk;
            slot.known = true;
            slot.lastBlockUnchecked = false;
            slot.noBlockChecked = false;
            progress.SetPos(100 * (i + 1));
            if (hooks_.stored)
                hooks_.stored(i, slots);
            return rc::kOk;
        }
    }
    if (r == rc::kOk)
        r = session.Prepare();
    if (r == rc::kOk) {
        transfer_.DataBegun(session.Link().Ticks());
        ReportTransfer(session.Remaining(), archivesAfter, progress);
        std::uint32_t last = 50;
        std::uint64_t received = 0;
        while (session.Remaining() > 0) {
            if (Stopping()) {
                r = rc::kStopped;
                break;
            }
            r = session.ReadNext();
            if (r != rc::kOk)
                break;
            ++received;
            if (last - session.Remaining() >= 50) {
                progress.SetPos(static_cast<std::int32_t>(session.PercentDone() + 100.0 * i));
                transfer_.DataReceived(session.Link().Ticks(), received);
                ReportTransfer(session.Remaining(), archivesAfter, progress);
                last = session.Remaining();
            }
        }
        transfer_.DataReceived(session.Link().Ticks(), received);
        transfer_.DataEnded(session.Link().Ticks());
    }
    if (r == rc::kStopped) {
        session.End();  // the slot keeps what it held: this archive was not read
        return r;
    }
    if (r != rc::kOk) {
        slot.result = r;
        session.End();
        return r;
    }
    if (session.FinalSumSilent())
        askFinalSum_ = false;
    r = session.Complete();
    // Every byte has arrived and been checked by now; a logger that then fails to answer
    // its goodbye does not take the archive back, and the archive counts as read: the run's
    // result, the row and what is saved all say so. The next session starts with a wake-up
    // of its own, so a logger left talking does not go unnoticed there.
    if (r != rc::kTimesNotIncreasing && session.Image() != nullptr) {
        slot.image = session.TakeImage();
        slot.result = rc::kOk;
        slot.known = false;
        slot.noBlockChecked = session.NoChecksums();
        slot.lastBlockUnchecked = !session.NoChecksums() && !session.LastBlockChecked();
        if (hooks_.stored)
            hooks_.stored(i, slots);
        return rc::kOk;
    }
    slot.result = r;
    return r;
}

ResultCode RetrievalRun::RetrieveArchives(std::uint16_t port, std::uint16_t count,
                                          ArchiveSlots& slots, RetrievalProgress& progress) {
    LoggerProbe probe(ports_);
    openError_ = PortOpenError{};
    identified_ = false;
    transfer_ = TransferEstimator{};
    progress.SetRange(0, 800);
    progress.SetDetailText("");
    progress.SetPos(0);
    progress.SetStatusText("Contacting Logger...");

    std::uint16_t deviceType = 0;
    std::uint16_t level = 0;
    ResultCode r = probe.Identify(port, &deviceType, &level);
    openError_ = probe.Link().LastOpenError();
    if (r != rc::kOk)
        return Stopping() ? rc::kStopped : r;
    if (!header::IsLoggerDeviceType(deviceType))
        return rc::kWrongDevice;
    identified_ = true;
    progress.SetStatusText("TOVIK R41 Found...");

    std::uint16_t archive = 0;
    const std::size_t usable = count < kArchiveSlotCount ? count : kArchiveSlotCount;
    for (std::uint16_t i = 0; i < usable; ++i) {
        if (Stopping())
            return rc::kStopped;
        ArchiveSlot& slot = slots[i];
        auto session = std::make_unique<ArchiveSession>(ports_);
        session->SetPort(port);
        transfer_.SessionBegun(session->Link().Ticks());
        r = session->Connect();
        openError_ = session->Link().LastOpenError();
        if (r != rc::kOk)
            return r;
        progress.SetDetailText(DetailText(static_cast<std::uint16_t>(i + 1)));
        if (i == 0) {
            r = session->CurrentArchive(archive);
            if (r == rc::kOk && !IsArchiveNumber(archive))
                r = rc::kMalformed;
            if (r != rc::kOk) {
                slots[0].result = r;
                return r;
            }
            slots.currentArchive = archive;
        }
        r = session->SelectArchive(archive);
        if (r != rc::kOk) {
            slot.result = r;
            return r;
        }
        const auto archivesAfter = static_cast<std::uint16_t>(usable - i - 1);
        r = ReadSelectedArchive(*session, slots, i, archivesAfter, i == 0, i == 0, progress);
        if (r == rc::kStopped)
            return r;
        transfer_.SessionEnded(session->Link().Ticks());
        ReportTransfer(0, archivesAfter, progress);
        archive = StepArchiveNumber(archive);
    }
    progress.SetStatusText("Completed.");
    return r;
}

ResultCode RetrievalRun::RetryArchive(std::uint16_t port, std::size_t row, ArchiveSlots& slots,
                                      RetrievalProgress& progress) {
    identified_ = false;
    const std::optional<std::uint16_t> archive = slots.ArchiveNumberOfRow(row);
    if (!archive)
        return rc::kMalformed;
    const auto i = static_cast<std::uint16_t>(row);
    progress.SetRange(static_cast<std::uint16_t>(100 * i),
                      static_cast<std::uint16_t>(100 * i + 100));
    progress.SetPos(100 * i);
    progress.SetStatusText("Contacting Logger...");
    progress.SetDetailText(DetailText(static_cast<std::uint16_t>(i + 1)));

    if (Stopping())
        return rc::kStopped;
    ArchiveSession session(ports_);
    session.SetPort(port);
    transfer_ = TransferEstimator{};
    transfer_.SessionBegun(session.Link().Ticks());
    ResultCode r = session.Connect();
    openError_ = session.Link().LastOpenError();
    if (r != rc::kOk)
        return r;  // the logger is not there: the slot keeps what it recorded
    identified_ = true;
    r = session.SelectArchive(*archive);
    if (r != rc::kOk) {
        slots[row].result = r;
        return r;
    }
    r = ReadSelectedArchive(session, slots, i, 0, false, row == 0, progress);
    if (r == rc::kStopped)
        return r;
    transfer_.SessionEnded(session.Link().Ticks());
    ReportTransfer(0, 0, progress);
    if (r == rc::kOk)
        progress.SetStatusText("Completed.");
    return r;
}

}  // namespace vs
