// The logger's current readings in engineering units. The five bytes of a reading are the
// five channel slots (channels 0 to 3 and the battery), decoded with the measurements of the
// channel layout of the logger's current archive. Slot 4, always empty in an archive's
// samples, is live here.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "archive/measurement_columns.h"
#include "core/result_code.h"
#include "image/logger_image.h"
#include "link/port_factory.h"

namespace vs {

class ArchiveSession;

struct LiveReading {
    std::time_t time = 0;  // when it was collected
    std::array<std::uint8_t, LoggerImage::kExpandedSampleSize> bytes{};
    std::vector<float> values;  // one per column
};

// Every measurement of the image's layout evaluated on the five reading bytes.
std::vector<float> DecodeReading(const LoggerImage& image,
                                 const std::array<std::uint8_t, 5>& bytes);

// One live conversation: Open, Read as often as wanted, Close. The destructor closes a
// conversation that is still open.
class LiveReadings {
public:
    // How long Read waits for the logger's answer to a request.
    static constexpr std::uint32_t kAnswerWaitMs = 3000;

    explicit LiveReadings(PortFactory ports = {});
    ~LiveReadings();
    LiveReadings(const LiveReadings&) = delete;
    LiveReadings& operator=(const LiveReadings&) = delete;

    // Connects and receives the header of the current archive.
    ResultCode Open(std::uint16_t port);
    bool IsOpen() const { return open_; }
    // The current archive's header (no samples); valid after a successful Open.
    const LoggerImage& Archive() const;
    std::uint16_t ArchiveNumber() const { return archive_; }
    // One column per measurement of the layout, in measurement order, labelled as the
    // archive's export and viewer label it.
    const std::vector<MeasurementLabel>& Columns() const { return columns_; }

    // A fresh reading: asks for it and waits up to kAnswerWaitMs for the answer, or less
    // when `cancel` becomes true (then 6). An answer left over from the request that went
    // with the previous reading is dropped, so a reading is never older than its call. A
    // port whose device has gone gives rc::kPortFailed at once, and LastOpenError says so.
    ResultCode Read(LiveReading& reading, const std::atomic<bool>* cancel = nullptr);
    // Whether the port's device has gone since Open (the adapter was pulled).
    bool DeviceLost();

    // Ends the conversation (quiet line, H (0x48)) so that the logger is at 1200 baud again;
    // rc::kPortFailed without a word to the logger when its device has gone.
    ResultCode Close();

    // Why the conversation's port did not open, or why it was lost.
    const PortOpenError& LastOpenError() const;

private:
    // Waits until a whole answer (five bytes and FF) is waiting, the deadline passes or
    // `cancel` is set.
    bool WaitForAnswer(std::uint32_t deadline, const std::atomic<bool>* cancel);
    ResultCode Poll(LiveReading& reading, const std::atomic<bool>* cancel);

    std::unique_ptr<ArchiveSession> session_;
    std::uint16_t archive_ = 0;
    std::vector<MeasurementLabel> columns_;
    bool open_ = false;
    bool requestOut_ = false;  // a C (0x43) has gone out whose answer has not been collected
};

}  // namespace vs
