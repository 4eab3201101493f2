/*
 * Drives the retrieval code against a simulated line, either one archive at a time or as a whole
 * run, and aborts through FUZZ_CHECK when a promise is broken. Both drivers first set the shared
 * lastWakeVariant from the options, so a value left by an earlier run in the process does not
 * carry over. The single drive identifies unless told to skip it, connects a session and passes it
 * to ReadArchive, which steps it through to its end. The whole run leaves the steps to
 * RetrievalRun and watches the progress bar and the port.
 */
#include "retrieval_drive.h"

#include "fuzz_check.h"
#include "protocol/archive_session.h"
#include "protocol/logger_probe.h"
#include "protocol/logger_vocabulary.h"
#include "workflow/retrieval_run.h"

namespace vs::fuzz {

namespace {

constexpr std::uint16_t kPort = 1;

// The archive session after Connect, as the workflow drives it for the first archive.
ResultCode ReadArchive(ArchiveSession& session, const SimulatedLine& line) {
    std::uint16_t archive = 0;
    ResultCode r = session.CurrentArchive(archive);
    if (r != rc::kOk)
        return r;
    // The number is the logger's own answer, so the remainder keeps it below kArchiveNumbers
    // whatever was sent.
    r = session.SelectArchive(archive % kArchiveNumbers);
    if (r != rc::kOk)
        return r;
    r = session.ReadHeader();
    if (r == rc::kOk)
        r = session.Prepare();
    // Every successful ReadNext takes one byte; a logger cannot make it loop.
    while (r == rc::kOk && session.Remaining() > 0) {
        // With 3 remaining, a successful read must leave 2 or fewer; a second 3 aborts.
        const std::uint32_t before = session.Remaining();
        r = session.ReadNext();
        if (r == rc::kOk)
            FUZZ_CHECK(session.Remaining() < before);
        if (const LoggerImage* image = session.Image(); image != nullptr) {
            FUZZ_CHECK(image->UsedLength() <= image->DataSize());
        }
    }
    if (r != rc::kOk) {
        // r keeps the code of the step that failed.
        session.End();
    } else {
        r = session.Complete();
    }
    // End (Complete ends with it) closes the port whatever the logger said to H (0x48).
    FUZZ_CHECK(!line.HasOpenLink());
    return r;
}

// The bar the workflow moves: every position inside the range last set.
class CheckedProgress : public RetrievalProgress {
public:
    void SetRange(std::uint16_t lower, std::uint16_t upper) override {
        FUZZ_CHECK(lower <= upper);
        lower_ = lower;
        upper_ = upper;
    }
    void SetPos(std::int32_t position) override {
        FUZZ_CHECK(position >= lower_ && position <= upper_);
    }
    void SetStatusText(const std::string&) override {}
    void SetDetailText(const std::string&) override {}

private:
    // Until SetRange is called, only position 0 passes.
    std::int32_t lower_ = 0;
    std::int32_t upper_ = 0;
};

}  // namespace

void DriveWholeRun(SimulatedLine& line, std::uint8_t options, ArchiveSlots& slots) {
    lastWakeVariant = (options & kAckFirst) ? 1 : 0;
    RetrievalRun run(line.Factory());
    CheckedProgress progress;
    run.RetrieveArchives(kPort, kArchiveSlotCount, slots, progress);
    FUZZ_CHECK(!line.HasOpenLink());
    if (slots.currentArchive) {
        FUZZ_CHECK(IsArchiveNumber(*slots.currentArchive));
        for (std::size_t k = 0; k < kArchiveSlotCount; ++k) {
            // Rows already readable are left alone; each other row gets one retry.
            if (!slots[k].Readable())
                run.RetryArchive(kPort, k, slots, progress);
            FUZZ_CHECK(!line.HasOpenLink());
        }
    }
}

DriveResult DriveRetrieval(SimulatedLine& line, std::uint8_t options) {
    DriveResult result;
    lastWakeVariant = (options & kAckFirst) ? 1 : 0;
    if ((options & kSkipIdentify) == 0) {
        LoggerProbe probe(line.Factory());
        std::uint16_t deviceType = 0, level = 0, channels = 0, flag7 = 0, flag6 = 0;
        // The result is only recorded: the session below runs even when identification fails.
        result.identify = probe.Identify(kPort, &deviceType, &level, &channels, &flag7, &flag6);
        FUZZ_CHECK(!line.HasOpenLink());
    }

    ArchiveSession session(line.Factory());
    session.SetPort(kPort);
    result.session = session.Connect();
    if (result.session == rc::kOk) {
        result.session = ReadArchive(session, line);
        // On any failure the image stays null and session holds the code.
        if (result.session == rc::kOk)
            result.image = session.TakeImage();
    }
    return result;
}

}  // namespace vs::fuzz
