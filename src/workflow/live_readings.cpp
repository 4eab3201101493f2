#include "workflow/live_readings.h"

#include "protocol/archive_session.h"
#include "workflow/current_archive.h"

namespace vs {

namespace {

constexpr std::uint32_t kAnswerBytes = 6;  // five reading bytes and FF
constexpr std::uint32_t kWaitStepMs = 20;

}  // namespace

std::vector<float> DecodeReading(const LoggerImage& image,
                                 const std::array<std::uint8_t, 5>& bytes) {
    std::vector<float> values;
    const ChannelLayout* layout = image.Layout();
    if (layout == nullptr)
        return values;
    for (std::uint32_t m = 0; m < layout->MeasurementCount(); ++m)
        values.push_back(image.RecordValue(m, bytes.data()));
    return values;
}

LiveReadings::LiveReadings(PortFactory ports)
    : session_(std::make_unique<ArchiveSession>(std::move(ports))) {}

LiveReadings::~LiveReadings() {
    if (open_)
        Close();
}

const PortOpenError& LiveReadings::LastOpenError() const {
    return session_->Link().LastOpenError();
}

ResultCode LiveReadings::Open(std::uint16_t port) {
    const ResultCode rc = OpenCurrentArchive(*session_, port, archive_);
    if (rc != rc::kOk)
        return rc;
    open_ = true;
    requestOut_ = false;
    columns_ = MeasurementLabels(Archive());
    return rc::kOk;
}

const LoggerImage& LiveReadings::Archive() const {
    return *session_->Image();
}

bool LiveReadings::WaitForAnswer(std::uint32_t deadline, const std::atomic<bool>* cancel) {
    PortLink& link = session_->Link();
    while (link.BytesAvailable() < kAnswerBytes) {
        if (TicksReached(link.Ticks(), deadline) || (cancel != nullptr && cancel->load()) ||
            link.DeviceLost())
            return false;
        link.Delay(kWaitStepMs);
    }
    return true;
}

bool LiveReadings::DeviceLost() {
    return open_ && session_->Link().DeviceLost();
}

ResultCode LiveReadings::Read(LiveReading& reading, const std::atomic<bool>* cancel) {
    if (!open_)
        return rc::kPortFailed;
    const ResultCode rc = Poll(reading, cancel);
    // However the request or its answer failed, a device that has gone is the reason.
    return rc != rc::kOk && DeviceLost() ? rc::kPortFailed : rc;
}

ResultCode LiveReadings::Poll(LiveReading& reading, const std::atomic<bool>* cancel) {
    PortLink& link = session_->Link();
    const std::uint32_t deadline = link.Ticks() + kAnswerWaitMs;
    // The request that went out with the last reading collected: its answer may still be on
    // its way. Asking again before it is in would put two answers on the line, and reading
    // half of one would look like a malformed answer.
    if (requestOut_)
        WaitForAnswer(deadline, cancel);

    std::array<std::uint8_t, 5> bytes{};
    // Collects (and drops) the old answer and asks again, or finds nothing and asks (6).
    ResultCode rc = session_->PollReading(bytes);
    if (rc != rc::kOk && rc != rc::kTimeout) {
        requestOut_ = false;
        return rc;
    }
    requestOut_ = true;
    if (!WaitForAnswer(deadline, cancel))
        return rc::kTimeout;
    rc = session_->PollReading(bytes);
    if (rc != rc::kOk) {
        requestOut_ = false;
        return rc;
    }
    reading.time = std::time(nullptr);
    reading.bytes = bytes;
    reading.values = DecodeReading(Archive(), bytes);
    return rc::kOk;
}

ResultCode LiveReadings::Close() {
    if (!open_)
        return rc::kOk;
    if (DeviceLost()) {
        open_ = false;
        return rc::kPortFailed;  // nobody is left to say goodbye to
    }
    open_ = false;
    // The answer to the last request comes first; the goodbye needs a quiet line.
    if (requestOut_)
        WaitForAnswer(session_->Link().Ticks() + kAnswerWaitMs, nullptr);
    requestOut_ = false;
    return session_->End();
}

}  // namespace vs
