/*
 * Starts a new deployment on the logger by editing the header of its current archive and sending
 * it back. Relaunch holds two conversations in turn: the first checks that the logger still has
 * the deployment that was saved, applies the changes and uploads the image, and the second reads
 * the header again to compare it with what was sent. The step in the result moves along with the
 * work, so after an early return it names the stage that was reached. A stop is honoured before
 * the upload and after it, not during it.
 */
#include "workflow/relaunch.h"

#include <cstring>

#include "protocol/archive_session.h"
#include "workflow/current_archive.h"

namespace vs {

namespace {

constexpr int kChannels = 4;

// An empty text means that the same logger still holds the saved deployment. The serial number is
// compared first, so that a swapped logger is reported as such and not as a changed deployment.
std::string SameDeploymentProblem(const LoggerImage& now, std::uint16_t archive,
                                  const LoggerImage& saved, std::uint16_t savedArchive) {
    if (now.SerialNumber() != saved.SerialNumber())
        return "another logger answers now (serial number " + std::to_string(now.SerialNumber()) +
               ", not " + std::to_string(saved.SerialNumber()) + ")";
    if (archive != savedArchive || now.DeploymentNumber() != saved.DeploymentNumber() ||
        now.RawStartTime() != saved.RawStartTime())
        return "the logger's current deployment changed after its archives were saved";
    return {};
}

// The launch parameters a logger that took the launch reports for its new deployment.
bool SameLaunch(const LoggerImage& sent, const LoggerImage& after) {
    return std::strcmp(sent.Description(), after.Description()) == 0 &&
           sent.Interval() == after.Interval() && sent.StartDelay() == after.StartDelay() &&
           sent.ChannelFlags() == after.ChannelFlags() &&
           sent.RawStartTime() == after.RawStartTime();
}

}  // namespace

std::optional<std::uint32_t> DelayToStart(std::time_t start, std::time_t now) {
    // The lead is taken off because the delay is counted from the launch, not from now. The result
    // is in half seconds: a start 90 seconds beyond the lead gives 180. The 64-bit type keeps the
    // doubling from overflowing for ordinary times.
    const std::int64_t seconds = static_cast<std::int64_t>(start) - now - kLaunchLeadSeconds;
    if (seconds < 0 || 2 * seconds > kLongestStartDelay)
        return std::nullopt;
    return static_cast<std::uint32_t>(2 * seconds);
}

// Edits the image in place and returns an empty text on success. After a refusal the image may
// already hold some of the changes, so it must not be uploaded.
std::string ApplyLaunchChanges(LoggerImage& image, const LaunchChanges& changes, std::time_t now) {
    if (changes.description)
        image.SetDescription(changes.description->c_str());
    if (changes.intervalHalfSeconds)
        image.SetInterval(*changes.intervalHalfSeconds);
    // A start time wins over a delay when both are given.
    if (changes.start) {
        const std::optional<std::uint32_t> delay = DelayToStart(*changes.start, now);
        if (!delay)
            return "the start time has passed, or lies beyond the longest start delay";
        image.SetStartDelay(*delay);
    } else if (changes.delayHalfSeconds) {
        image.SetStartDelay(*changes.delayHalfSeconds);
    }
    if (changes.channels) {
        for (int i = 0; i < kChannels; ++i) {
            // Bit i stands for channel i: a mask of 5 turns channels 0 and 2 on and 1 and 3 off.
            // Turning off a channel the logger lacks is no error.
            const bool on = (*changes.channels >> i) & 1u;
            if (on && !image.ConfigBit(i))
                return "the logger has no channel " + std::to_string(i);
            image.EnableChannel(i, on);
        }
    }
    if (changes.wrap)
        image.SetWrapMode(*changes.wrap);
    // A new deployment has filled its ring no times yet.
    image.SetWrapCount(0);
    // Decoded again after the setters, so that the sample size tested next is that of the new
    // channels.
    if (const ResultCode rc = image.DecodeHeader(); rc != rc::kOk)
        return "the logger's channel layout does not decode with these channels (error " +
               std::to_string(rc) + ")";
    if (image.SampleSize() == 0)
        return "no channel would record";
    return {};
}

RelaunchResult Relaunch(const PortFactory& ports, std::uint16_t port, const LaunchChanges& changes,
                        const LoggerImage& saved, std::uint16_t savedArchive,
                        const RelaunchHooks& hooks) {
    const auto stopping = [&hooks] { return hooks.stop != nullptr && hooks.stop->load(); };
    const auto tell = [](const std::function<void()>& hook) {
        if (hook)
            hook();
    };
    // The inner block ends the first session before the second one opens the same port.
    RelaunchResult out;
    {
        ArchiveSession session(ports);
        out.result = OpenCurrentArchive(session, port, out.archiveBefore);
        out.openError = session.Link().LastOpenError();
        if (out.result != rc::kOk)
            return out;

        out.step = RelaunchResult::Step::kCheck;
        std::unique_ptr<LoggerImage> image = session.TakeImage();
        out.refusal = SameDeploymentProblem(*image, out.archiveBefore, saved, savedArchive);
        if (out.refusal.empty()) {
            out.step = RelaunchResult::Step::kChanges;
            out.refusal = ApplyLaunchChanges(*image, changes, std::time(nullptr));
        }
        // The upload works on the session's own image, so the edited one has to go back before
        // StartUpload.
        session.AttachImage(std::move(image));
        if (!out.refusal.empty()) {
            // The result stays rc::kOk after a refusal, so a caller has to look at the refusal
            // text as well.
            session.End();
            return out;
        }

        if (stopping()) {
            out.step = RelaunchResult::Step::kStoppedBefore;
            out.result = rc::kStopped;
            session.End();
            return out;
        }

        out.step = RelaunchResult::Step::kUpload;
        tell(hooks.uploadBegins);
        out.result = session.StartUpload(kLaunchLeadSeconds);
        while (out.result == rc::kOk && session.Remaining() > 0) {
            out.result = session.UploadNext();
            if (out.result == rc::kOk)
                ++out.bytesSent;
        }
        // Taken and ended even after a failed upload. The upload's own error is kept, and the code
        // from End counts only when every byte went out.
        out.sent = session.TakeImage();
        const ResultCode ended = session.End();
        tell(hooks.uploadEnded);
        if (out.result == rc::kOk)
            out.result = ended;
        if (out.result != rc::kOk)
            return out;
    }
    // The new header has been sent by now; stopping here only leaves out reading it back.
    if (stopping()) {
        out.step = RelaunchResult::Step::kStoppedAfter;
        out.result = rc::kStopped;
        return out;
    }

    out.step = RelaunchResult::Step::kReport;
    ArchiveSession session(ports);
    out.result = OpenCurrentArchive(session, port, out.archiveAfter);
    out.openError = session.Link().LastOpenError();
    if (out.result != rc::kOk)
        return out;
    out.after = session.TakeImage();
    out.result = session.End();
    if (out.result == rc::kOk) {
        out.step = RelaunchResult::Step::kDone;
        // A mismatch is not an error: the step is still kDone and the result rc::kOk, and only
        // this flag tells.
        out.reportsLaunch = SameLaunch(*out.sent, *out.after);
    }
    return out;
}

}  // namespace vs
