/*
 * Reads the logger's archives over a serial link into rows, with row 0 for the current archive and
 * each later row one StepArchiveNumber further on. A full run identifies the device, opens a new
 * session per row, asks the first one for the current archive number and derives the others from
 * it. A full run and a retry of one row both hand a connected session with its archive selected to
 * the same routine, which reads header and data, completes the session and records the outcome in
 * the slot. The run object carries transfer measurements, and whether the final sum is still asked
 * for, from session to session.
 */
#include "workflow/retrieval_run.h"

#include <cstdio>
#include <ctime>
#include <memory>
#include <optional>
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

// Also resets the failure text and the empty mark, so nothing of an earlier outcome stays beside
// the new image.
void SetRead(ArchiveSlot& slot, std::unique_ptr<LoggerImage> image, const ReadFacts& facts) {
    slot.image = std::move(image);
    slot.result = rc::kOk;
    slot.read = facts;
    slot.known = false;
    slot.empty = false;
    slot.failure.clear();
}

// The image the slot held before stays, as after any failure.
void SetFailed(ArchiveSlot& slot, ResultCode code, std::string failure = {}) {
    // `read` and `known` are left alone as well, so they go on describing the image that is kept.
    slot.result = code;
    slot.empty = false;
    slot.failure = std::move(failure);
}

// An empty row is a success without an image: the result is rc::kOk, so callers have to look at
// `empty` before using the image.
void SetEmpty(ArchiveSlot& slot) {
    slot.image.reset();
    slot.result = rc::kOk;
    slot.read = ReadFacts{};
    slot.known = false;
    slot.empty = true;
    slot.failure.clear();
}

// The raw start time counts too: headers that agree only in serial and deployment number are
// different deployments.
bool SameDeployment(const LoggerImage& a, const LoggerImage& b) {
    return a.SerialNumber() == b.SerialNumber() && a.DeploymentNumber() == b.DeploymentNumber() &&
           a.RawStartTime() == b.RawStartTime();
}

// The row of this run that already holds the deployment whose header row `row` has just
// received: one before it, or with `anyRow` (a row read again) any other.
std::optional<std::size_t> RowOfSameDeployment(const ArchiveSlots& slots, std::size_t row,
                                               const LoggerImage& header, bool anyRow) {
    for (std::size_t k = 0; k < kArchiveSlotCount; ++k) {
        // The row itself is skipped because on a retry it may still hold its earlier read of this
        // very deployment. In a full run the rows after it are skipped too, since they can only
        // hold what was there before the run. Readable() has to be tested before the image is
        // dereferenced below.
        if (k == row || (!anyRow && k > row) || !slots[k].Readable())
            continue;
        if (SameDeployment(*slots[k].image, header))
            return k;
    }
    return std::nullopt;
}

// "the logger sent deployment 12 for archive 5 and again for archive 6"
std::string RepeatedDeploymentText(const ArchiveSlots& slots, std::size_t first, std::size_t again,
                                   const LoggerImage& header) {
    auto archive = [&slots](std::size_t row) {
        const std::optional<std::uint16_t> number = slots.ArchiveNumberOfRow(row);
        return number ? std::to_string(*number) : "row " + std::to_string(row);
    };
    return "the logger sent deployment " + std::to_string(header.DeploymentNumber()) +
           " for archive " + archive(first) + " and again for archive " + archive(again);
}

}  // namespace

RetrievalRun::RetrievalRun(PortFactory ports) : ports_(std::move(ports)) {}

void RetrievalRun::ReportTransfer(std::uint64_t bytesToCome, std::uint32_t sessionsToBegin,
                                  RetrievalProgress& progress) {
    // Example: with 5000 bytes left here, two sessions to begin and a mean of 30000 bytes, the
    // estimate is asked for 65000 bytes.
    const std::uint64_t perArchive = transfer_.MeanArchiveBytes().value_or(memorySize_);
    progress.SetTransfer(transfer_.Estimate(
        bytesToCome + std::uint64_t{sessionsToBegin} * perArchive, sessionsToBegin));
}

ReadFacts RetrievalRun::FactsOfRead(const ArchiveSlots& slots, std::size_t row,
                                    const ArchiveSession& session) const {
    ReadFacts facts;
    facts.readAt = static_cast<std::int64_t>(std::time(nullptr));
    // The number is derived from slots.currentArchive, which must be set before the read; 0
    // records that no number was known.
    facts.archiveNumber = slots.ArchiveNumberOfRow(row).value_or(0);
    facts.currentArchive = slots.currentArchive;
    facts.loggerStopped = loggerStopped_;
    // The order matters: a session without block checksums is recorded as such before its last
    // block is considered.
    if (session.NoChecksums())
        facts.check = CopyCheck::kNoBlockChecked;
    else if (!session.LastBlockChecked())
        facts.check = CopyCheck::kLastBlockUnchecked;
    else
        facts.check = CopyCheck::kEveryBlock;
    return facts;
}

// Header, data and completion of the selected archive (steps that, when they fail, leave
// the run going on with the next archive). On success the image goes into the slot.
// `archivesAfter` archives are still to be read after this one.
ResultCode RetrievalRun::ReadSelectedArchive(ArchiveSession& session, ArchiveSlots& slots,
                                             std::uint16_t i, std::uint16_t archivesAfter,
                                             bool showSerial, bool retry,
                                             RetrievalProgress& progress) {
    ArchiveSlot& slot = slots[i];
    // Row 0 may still be recording, so no held copy is asked for it below.
    const bool current = i == 0;
    // Each session is new and has to be told what an earlier one found out about the final sum.
    session.SetAskFinalSum(askFinalSum_);
    ResultCode r = session.ReadHeader();
    // A blank header comes back as an error code but is turned into success here, so the run goes
    // on. The bar still moves past the archive, to 300 for i = 2.
    if (r != rc::kOk && session.HeaderBlank()) {
        // Nothing on this slot to read or to lose.
        session.End();
        SetEmpty(slot);
        progress.SetPos(100 * (i + 1));
        if (hooks_.stored)
            hooks_.stored(i, slots);
        return rc::kOk;
    }
    if (r == rc::kOk && session.Image() != nullptr) {
        memorySize_ = session.Image()->MemorySize();
        // Compared before the data is requested, so a repeated deployment costs one header and not
        // a whole archive.
        const std::optional<std::size_t> earlier =
            RowOfSameDeployment(slots, i, *session.Image(), retry);
        if (earlier) {
            // Both slots cannot hold this deployment: the logger served this archive with
            // another's memory, and what this archive holds is unknown.
            session.End();
            SetFailed(slot, rc::kDuplicateDeployment,
                      RepeatedDeploymentText(slots, *earlier, i, *session.Image()));
            return rc::kDuplicateDeployment;
        }
    }
    if (r == rc::kOk && showSerial) {
        // The image is only borrowed for its serial number; the session must have it back before
        // the steps below use it.
        std::unique_ptr<LoggerImage> image = session.TakeImage();
        progress.SetStatusText(ReadingText(image->SerialNumber()));
        session.AttachImage(std::move(image));
    }
    if (r == rc::kOk && !current && hooks_.knownArchive && session.Image() != nullptr) {
        HeldCopy copy = hooks_.knownArchive(i, *session.Image());
        if (copy.image) {
            session.End();
            SetRead(slot, std::move(copy.image), copy.read);
            // Has to follow SetRead, which clears the mark.
            slot.known = true;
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
        // Spaces the reports 50 bytes apart. The subtraction below is unsigned: with 999 bytes
        // left after the first byte, 50 - 999 wraps to a huge value, so the first byte reports at
        // once and sets `last` to 999; the next report comes at 949.
        std::uint32_t last = 50;
        std::uint64_t received = 0;
        while (session.Remaining() > 0) {
            // Leaving the loop with rc::kStopped, instead of returning, lets the transfer figures
            // be closed and the session be ended below.
            if (Stopping()) {
                r = rc::kStopped;
                break;
            }
            r = session.ReadNext();
            if (r != rc::kOk)
                break;
            ++received;
            if (last - session.Remaining() >= 50) {
                // Each archive owns 100 steps of the bar: 40 percent of row 2 gives 240.
                progress.SetPos(static_cast<std::int32_t>(session.PercentDone() + 100.0 * i));
                transfer_.DataReceived(session.Link().Ticks(), received);
                ReportTransfer(session.Remaining(), archivesAfter, progress);
                last = session.Remaining();
            }
        }
        // Counts the bytes that came after the last report in the loop, up to 49 of them, also
        // when the loop ended early.
        transfer_.DataReceived(session.Link().Ticks(), received);
        transfer_.DataEnded(session.Link().Ticks());
    }
    if (r == rc::kStopped) {
        session.End();  // the slot keeps what it held: this archive was not read
        return r;
    }
    if (r != rc::kOk) {
        SetFailed(slot, r);
        session.End();
        return r;
    }
    // Nothing sets this back to true, so later sessions and later calls on this object skip the
    // question too.
    if (session.FinalSumSilent())
        askFinalSum_ = false;
    r = session.Complete();
    // Every byte has arrived and been checked by now; a logger that then fails to answer
    // its goodbye does not take the archive back, and the archive counts as read: the run's
    // result, the row and what is saved all say so. The next session starts with a wake-up
    // of its own, so a logger left talking does not go unnoticed there.
    if (r != rc::kTimesNotIncreasing && session.Image() != nullptr) {
        // The facts come from the session, so they are gathered before its image is moved into the
        // slot.
        const ReadFacts facts = FactsOfRead(slots, i, session);
        SetRead(slot, session.TakeImage(), facts);
        if (hooks_.stored)
            hooks_.stored(i, slots);
        return rc::kOk;
    }
    // Reached with rc::kTimesNotIncreasing, the one code from Complete that keeps a received image
    // out of the slot.
    SetFailed(slot, r);
    return r;
}

ResultCode RetrievalRun::RetrieveArchives(std::uint16_t port, std::uint16_t count,
                                          ArchiveSlots& slots, RetrievalProgress& progress) {
    LoggerProbe probe(ports_);
    // Cleared first, so that LastOpenError() and Identified() answer for this call even when it
    // returns early.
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
    // A stop that came during the probe takes precedence over whatever code the probe returned.
    if (r != rc::kOk)
        return Stopping() ? rc::kStopped : r;
    if (!header::IsLoggerDeviceType(deviceType))
        return rc::kWrongDevice;
    identified_ = true;
    progress.SetStatusText("TOVIK R41 Found...");

    std::uint16_t archive = 0;
    // A count of 12 is cut to the number of slots, which keeps the index below in range.
    const std::size_t usable = count < kArchiveSlotCount ? count : kArchiveSlotCount;
    for (std::uint16_t i = 0; i < usable; ++i) {
        if (Stopping())
            return rc::kStopped;
        ArchiveSlot& slot = slots[i];
        // Destroyed at the end of each pass, so no session state reaches the next archive except
        // what the run keeps itself.
        auto session = std::make_unique<ArchiveSession>(ports_);
        session->SetPort(port);
        transfer_.SessionBegun(session->Link().Ticks());
        r = session->Connect();
        openError_ = session->Link().LastOpenError();
        // Without a connection the run ends, and this slot and the later ones keep what they held.
        if (r != rc::kOk)
            return r;
        progress.SetDetailText(DetailText(static_cast<std::uint16_t>(i + 1)));
        // The logger is asked for its current archive only once; later passes use the number
        // stepped at the end of the loop.
        if (i == 0) {
            r = session->CurrentArchive(archive);
            if (r == rc::kOk && !IsArchiveNumber(archive))
                r = rc::kMalformed;
            if (r != rc::kOk) {
                SetFailed(slots[0], r);
                return r;
            }
            // Stored only after the range check, and before the read, because the archive numbers
            // of the rows are derived from it.
            slots.currentArchive = archive;
        }
        r = session->SelectArchive(archive);
        if (r != rc::kOk) {
            SetFailed(slot, r);
            return r;
        }
        // With 8 usable rows, the pass for i = 2 leaves 5 to come.
        const auto archivesAfter = static_cast<std::uint16_t>(usable - i - 1);
        r = ReadSelectedArchive(*session, slots, i, archivesAfter, i == 0, false, progress);
        // Other failures stay in their slot and the loop goes on; `r` is then overwritten, so the
        // run returns the outcome of its last archive.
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
    // Without a known current archive the row has no number, and the call returns before it
    // contacts the logger.
    const std::optional<std::uint16_t> archive = slots.ArchiveNumberOfRow(row);
    if (!archive)
        return rc::kMalformed;
    const auto i = static_cast<std::uint16_t>(row);
    // Row 2 gets the range 200 to 300, which matches the positions ReadSelectedArchive sets for
    // that row.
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
        SetFailed(slots[row], r);
        return r;
    }
    // No archives follow, the serial number is not shown, and `retry` makes the duplicate check
    // cover the later rows too.
    r = ReadSelectedArchive(session, slots, i, 0, false, true, progress);
    if (r == rc::kStopped)
        return r;
    transfer_.SessionEnded(session.Link().Ticks());
    ReportTransfer(0, 0, progress);
    if (r == rc::kOk)
        progress.SetStatusText("Completed.");
    return r;
}

}  // namespace vs
