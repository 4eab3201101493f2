// Starting the logger's next deployment. The launch parameters are those of the current
// archive's header, changed as asked through the image's setters, prepared for a new start
// (PrepareRelaunch) and sent with B (0x42) and the 58 parameter bytes. The logger then records into
// its next archive slot, overwriting the oldest archive, so the caller must have saved every
// archive first; the relaunch checks that the logger still runs the deployment that was saved.
#pragma once

#include <atomic>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/result_code.h"
#include "image/logger_image.h"
#include "link/port_factory.h"

namespace vs {

// What the header can hold.
inline constexpr std::size_t kLongestDescription = 40;         // bytes
inline constexpr std::uint32_t kLongestInterval = 0xFFFF;      // half-seconds
inline constexpr std::uint32_t kLongestStartDelay = 0xFFFFFF;  // half-seconds
// Seconds from reading the clock to the end of the upload, after which the logger counts
// down its start delay: the 58 echoed bytes take about 1.5 s at 1200 baud.
inline constexpr std::int16_t kLaunchLeadSeconds = 2;

// The changes asked for; what is not set is kept from the current archive's header. `start`
// and `delayHalfSeconds` exclude each other: a start becomes the delay that reaches it.
struct LaunchChanges {
    std::optional<std::string> description;
    std::optional<std::uint32_t> intervalHalfSeconds;
    std::optional<std::time_t> start;
    std::optional<std::uint32_t> delayHalfSeconds;
    std::optional<std::uint8_t> channels;  // bit i: channel i records
    std::optional<bool> wrap;
};

// The start delay, in half-seconds, that makes a launch at `now` start at `start`; nothing
// when `start` is not after the upload or lies beyond the longest delay.
std::optional<std::uint32_t> DelayToStart(std::time_t start, std::time_t now);

// Applies `changes` to the header for a launch at `now`. Empty, or why the header cannot
// take them (a channel the logger does not have, a start that has passed, a layout that does
// not decode with the channels asked for); the header is then partly changed.
std::string ApplyLaunchChanges(LoggerImage& image, const LaunchChanges& changes, std::time_t now);

// What a caller may add to a relaunch; every part is optional.
struct RelaunchHooks {
    // Right before the first byte of the upload (42) goes out, and once the upload is over,
    // sent or failed: a launch cut off half way would leave the logger's next deployment in
    // doubt, so the caller holds its stop requests in between.
    std::function<void()> uploadBegins;
    std::function<void()> uploadEnded;
    // Looked at before the upload (nothing is sent then) and after it (the new deployment is
    // then not read back).
    const std::atomic<bool>* stop = nullptr;
};

struct RelaunchResult {
    // kCheck: the logger no longer runs the saved deployment; kChanges: its header cannot take
    // the changes. kStoppedBefore: stopped before anything was sent; kStoppedAfter: the
    // launch was sent in full and the stop came during it, so it was not read back. kDone
    // when the new deployment was read.
    enum class Step {
        kContact,
        kCheck,
        kChanges,
        kStoppedBefore,
        kUpload,
        kStoppedAfter,
        kReport,
        kDone
    };
    Step step = Step::kContact;  // where it stopped
    ResultCode result = rc::kOk;
    PortOpenError openError;  // kContact, kReport: why the port did not open, if it did not
    std::string refusal;      // kCheck, kChanges: why nothing was sent
    std::uint16_t archiveBefore = 0;
    std::unique_ptr<LoggerImage> sent;  // the header whose launch bytes went out
    std::uint32_t bytesSent = 0;        // launch bytes the logger echoed
    std::uint16_t archiveAfter = 0;
    std::unique_ptr<LoggerImage> after;  // the current archive's header afterwards
    // kDone: `after` shows the launch parameters that were sent, as a logger that took the
    // launch reports them.
    bool reportsLaunch = false;
};

// Relaunches the logger on `port` if its current archive is still `saved` (same serial
// number, archive number, deployment and start), then reads the new deployment's header.
RelaunchResult Relaunch(const PortFactory& ports, std::uint16_t port, const LaunchChanges& changes,
                        const LoggerImage& saved, std::uint16_t savedArchive,
                        const RelaunchHooks& hooks = {});

}  // namespace vs
