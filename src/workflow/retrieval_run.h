// One "Get Archives" run: identify the logger, then read its eight archives one after the
// other, each in a session of its own, into the archive slots, with progress.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "core/result_code.h"
#include "link/port_factory.h"
#include "workflow/archive_slots.h"
#include "workflow/retrieval_progress.h"
#include "workflow/transfer_estimate.h"

namespace vs {

class ArchiveSession;

// The caller's own copy of an archive, which spares the run its data blocks.
struct HeldCopy {
    std::unique_ptr<LoggerImage> image;  // null: no copy, the archive is read in full
    ReadFacts read;                      // how the copy was read when it was saved
};

// What a caller may add to a run; every part is optional.
struct RetrievalHooks {
    // Looked at between steps and between bytes. Once it is set the run ends the session
    // with the logger properly (quiet line, H (0x48)) and stops with rc::kStopped; what is stored
    // stays stored, the archive being read is dropped.
    const std::atomic<bool>* stop = nullptr;
    // Asked where `stop` is looked at: true ends the run in the same way. For a caller that
    // can make no use of any further archive (its folder takes no more files).
    std::function<bool()> abandon;
    // Right after the header of row `row`, an archive that is not the logger's current one,
    // has arrived and passed its checks: the caller's own proven copy of this archive (an
    // image whose first 244 bytes are this header), or none to read the data blocks. With a
    // copy the data blocks are skipped, the session is ended properly and the slot holds the
    // copy, marked known.
    std::function<HeldCopy(std::size_t row, const LoggerImage& header)> knownArchive;
    // As soon as slot `row` holds a complete, checked archive (read or known) or is found
    // empty, before the next archive is asked for.
    std::function<void(std::size_t row, const ArchiveSlots& slots)> stored;
};

class RetrievalRun {
public:
    explicit RetrievalRun(PortFactory ports = {});
    void SetHooks(RetrievalHooks hooks) { hooks_ = std::move(hooks); }
    // The logger was stopped before this run: nothing more is recorded into any archive, so
    // every copy read is final, the current archive's too.
    void SetLoggerStopped(bool stopped) { loggerStopped_ = stopped; }

    // The run of the main window's command: returns the code of the last archive's last step
    // (0 when it was stored), or the code at which the run stopped. `port` is the port number
    // (port index + 1; 0 names no port).
    ResultCode RetrieveArchives(std::uint16_t port, std::uint16_t count, ArchiveSlots& slots,
                                RetrievalProgress& progress);

    // Reads the archive of row `row` again, in a session of its own, and stores it in that
    // slot; the other slots are left alone. Needs the current archive of an earlier run.
    ResultCode RetryArchive(std::uint16_t port, std::size_t row, ArchiveSlots& slots,
                            RetrievalProgress& progress);

    // Why the port the last call opened last did not open (kNone when it did), for the words
    // of a run that stopped with rc::kPortFailed (ExplainRunResult).
    const PortOpenError& LastOpenError() const { return openError_; }
    // Whether the last call reached a logger: RetrieveArchives identified one of the
    // supported type (only such a run has anything to say about the archives, even if it read
    // none of them), RetryArchive connected to it.
    bool Identified() const { return identified_; }

private:
    bool Stopping() const {
        return (hooks_.stop != nullptr && hooks_.stop->load()) ||
               (hooks_.abandon && hooks_.abandon());
    }
    // `retry`: the other rows are of the same run, read before or after this one.
    ResultCode ReadSelectedArchive(ArchiveSession& session, ArchiveSlots& slots, std::uint16_t i,
                                   std::uint16_t archivesAfter, bool showSerial, bool retry,
                                   RetrievalProgress& progress);
    ReadFacts FactsOfRead(const ArchiveSlots& slots, std::size_t row,
                          const ArchiveSession& session) const;

    // Reports what the transfer has measured, with `sessionsToBegin` archives still to come
    // after the current one, each of the mean size of the archives read so far (of the
    // logger's memory until one has been read).
    void ReportTransfer(std::uint64_t bytesToCome, std::uint32_t sessionsToBegin,
                        RetrievalProgress& progress);

    PortFactory ports_;
    RetrievalHooks hooks_;
    PortOpenError openError_;
    bool identified_ = false;
    TransferEstimator transfer_;
    std::uint32_t memorySize_ = 0;  // the logger's memory: the size of every archive
    // Cleared once the logger left the sum after an archive's last block unanswered: asking
    // again would only wait out the same time-out for every archive.
    bool askFinalSum_ = true;
    bool loggerStopped_ = false;
};

}  // namespace vs
