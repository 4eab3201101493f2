/*
 * Writes a text record of what passes through a port while the port goes on working as before. A
 * decorator given to the factory wraps each new port; the wrapper forwards calls to the held port
 * and reports them to one shared trace. The trace keeps a line of bytes open across calls so that
 * neighbouring bytes can join it, and an event or a change of direction or speed ends that line. A
 * mutex covers the file and this line state, since several ports may write to the same trace.
 */
#include "link/line_trace.h"

#include <ctime>
#include <utility>

#include "link/port_link.h"

namespace vs {

namespace {

constexpr std::size_t kBytesPerLine = 16;
constexpr auto kSameLineGap = std::chrono::milliseconds(2);

// A port that passes every operation to the port it holds and records what crosses the
// line. The composite operations (ReadByte, WaitQuiet, Drain...) stay those of the base, so
// that every byte they read goes through Read here; waiting is the held port's, whose clock
// may be a simulated one.
class TracedPort : public PortLink {
public:
    TracedPort(std::unique_ptr<PortLink> port, std::shared_ptr<LineTrace> trace)
        : port_(std::move(port)), trace_(std::move(trace)) {}
    // Virtual calls in a destructor do not reach derived classes, and the qualified name makes
    // that plain. Closing here still records the "close" line, because the held port and the trace
    // are destroyed only after this body.
    ~TracedPort() override {
        if (IsOpen())
            TracedPort::Close();
    }

    LinkStatus Open(std::uint16_t number, std::uint32_t receiveSize,
                    std::uint32_t transmitSize) override {
        // Closing first puts a "close" line before the new "open" and ends the old session on both
        // levels.
        if (IsOpen())
            Close();
        const LinkStatus status = port_->Open(number, receiveSize, transmitSize);
        // Read after success as well as failure, since it also supplies the device path for the
        // "open" line. It is a reference into the held port, not a copy.
        const PortOpenError& error = port_->LastOpenError();
        if (status != kLinkOk) {
            // The speed is given as 0 because no line is running.
            trace_->Event("open-failed", 0, error.device + " " + DescribeOpenError(error));
            return status;
        }
        trace_->Event("open", port_->Speed(), error.device);
        // Each successful open may report one loss again.
        lostNoted_ = false;
        // The inherited open state follows only once the held port is open, so a failed open
        // leaves this port closed.
        SerialLink::Open(number, receiveSize, transmitSize);
        return kLinkOk;
    }
    LinkStatus Close() override {
        // The speed is recorded before the held port closes. A second Close finds that port closed
        // and writes no line.
        if (port_->IsOpen())
            trace_->Event("close", port_->Speed());
        port_->Close();
        return SerialLink::Close();
    }
    LinkStatus Configure(const char* settings, std::uint32_t unused) override {
        // The held port is configured before Traced runs, as its result is the argument, so the
        // speed Traced records is the one in force afterwards.
        return Traced(port_->Configure(settings, unused));
    }
    LinkStatus SetSpeed(std::uint32_t baud, int dataBits, int parity, int stopBits) override {
        return Traced(port_->SetSpeed(baud, dataBits, parity, stopBits));
    }
    std::uint32_t Speed() const override { return port_->Speed(); }
    std::int32_t SetTimeout(std::int32_t ms) override {
        // Keeps the inherited timeout equal to the value the held port returned, so the two do not
        // drift apart.
        timeoutMs = port_->SetTimeout(ms);
        return timeoutMs;
    }
    std::int32_t GetTimeout() const override { return port_->GetTimeout(); }
    int Purge() override {
        trace_->Event("purge", port_->Speed());
        return port_->Purge();
    }
    std::uint32_t Delay(std::uint32_t ms) override { return port_->Delay(ms); }
    std::uint32_t Ticks() override { return port_->Ticks(); }
    LinkStatus Read(std::uint32_t& count, std::uint8_t* buffer) override {
        const LinkStatus status = port_->Read(count, buffer);
        // `count` is looked at after the call, when it holds the number of bytes delivered; failed
        // and empty reads leave no bytes in the trace.
        if (status == kLinkOk && count > 0)
            trace_->Bytes(LineTrace::Direction::kReceive, port_->Speed(), buffer, count);
        NoteLoss();
        return status;
    }
    std::uint32_t BytesAvailable() override { return port_->BytesAvailable(); }
    LinkStatus Write(std::uint32_t count, const std::uint8_t* buffer) override {
        const LinkStatus status = port_->Write(count, buffer);
        // The bytes are recorded even when the write failed; the "send-failed" line after them
        // then marks them as attempted, not as delivered.
        if (count > 0)
            trace_->Bytes(LineTrace::Direction::kSend, port_->Speed(), buffer, count);
        if (status != kLinkOk)
            trace_->Event("send-failed", port_->Speed());
        NoteLoss();
        return status;
    }
    void SendBreak(std::uint32_t ms) override {
        trace_->Event("break", port_->Speed(), "on");
        port_->SendBreak(ms);
        // With a duration the break is over when the call returns, so "off" is written here. With
        // 0 only "on" is written, and the matching "off" comes from ClearBreak.
        if (ms != 0)
            trace_->Event("break", port_->Speed(), "off");
    }
    int ClearBreak() override {
        trace_->Event("break", port_->Speed(), "off");
        return port_->ClearBreak();
    }
    void ExpectBytes(std::uint32_t count) override { port_->ExpectBytes(count); }
    bool DeviceLost() override {
        // The held port is asked first because the check itself may set the error that NoteLoss
        // looks at.
        const bool lost = port_->DeviceLost();
        NoteLoss();
        return lost;
    }
    const PortOpenError& LastOpenError() const override { return port_->LastOpenError(); }

private:
    // A change of the line settings, and whether it held (a refused one may close the port).
    LinkStatus Traced(LinkStatus status) {
        if (status == kLinkOk) {
            trace_->Event("speed", port_->Speed());
        } else {
            trace_->Event("speed-refused", port_->Speed());
            // A refusal may have closed the held port. Only the inherited state is closed to
            // match, so the trace shows "speed-refused" without a "close" line.
            if (!port_->IsOpen())
                SerialLink::Close();
        }
        return status;
    }
    void NoteLoss() {
        // An error on a port that is still open means the device went away; the IsOpen test keeps
        // a failed open from being noted as a loss. The flag limits this to one line per open,
        // although every read and write comes through here.
        if (!lostNoted_ && port_->IsOpen() &&
            port_->LastOpenError().failure != OpenFailure::kNone) {
            lostNoted_ = true;
            trace_->Event("lost", port_->Speed());
        }
    }

    std::unique_ptr<PortLink> port_;
    std::shared_ptr<LineTrace> trace_;
    bool lostNoted_ = false;
};

}  // namespace

// The wall clock only dates the header. Event times are differences on the steady clock, so
// setting the system time during a run does not shift them. If the UTC conversion fails, the
// header is written with an empty date.
LineTrace::LineTrace(std::FILE* file) : file_(file), start_(Clock::now()) {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    char started[32] = "";
    if (gmtime_r(&now, &utc) != nullptr)
        std::strftime(started, sizeof started, "%Y-%m-%dT%H:%M:%SZ", &utc);
    std::fprintf(file_,
                 "# vaultscan line trace, started %s\n"
                 "# seconds since the start, event, line speed in baud, then the event's own "
                 "fields\n",
                 started);
}

LineTrace::~LineTrace() {
    Finish();
    std::fclose(file_);
}

// Ends an open bytes line, then leaves the new line without its newline for the caller to
// continue. The caller must hold the mutex. The name is printed with an explicit length because a
// string_view need not end in a null character.
void LineTrace::StartLine(std::string_view name, std::uint32_t baud, Clock::time_point at) {
    EndLine();
    const double seconds = std::chrono::duration<double>(at - start_).count();
    std::fprintf(file_, "%.6f %.*s %lu", seconds, static_cast<int>(name.size()), name.data(),
                 static_cast<unsigned long>(baud));
}

void LineTrace::EndLine() {
    if (!lineOpen_)
        return;
    std::fputc('\n', file_);
    lineOpen_ = false;
}

// One clock reading serves the whole call, so a block of 20 bytes becomes a line of 16 and a line
// of 4 with the same time.
void LineTrace::Bytes(Direction direction, std::uint32_t baud, const std::uint8_t* bytes,
                      std::size_t count) {
    const std::lock_guard lock(mutex_);
    const Clock::time_point now = Clock::now();
    for (std::size_t k = 0; k < count; ++k) {
        // The gap is measured from the previous byte, not from the start of the line, so a slow
        // but steady stream can fill a line that spans more than 2 ms.
        const bool sameLine = lineOpen_ && direction == direction_ && baud == baud_ &&
                              lineBytes_ < kBytesPerLine && now - lastByte_ <= kSameLineGap;
        if (!sameLine) {
            StartLine(direction == Direction::kSend ? "send" : "recv", baud, now);
            lineOpen_ = true;
            direction_ = direction;
            baud_ = baud;
            lineBytes_ = 0;
        }
        std::fprintf(file_, " %02X", bytes[k]);
        ++lineBytes_;
        lastByte_ = now;
    }
}

void LineTrace::Event(std::string_view name, std::uint32_t baud, std::string_view fields) {
    const std::lock_guard lock(mutex_);
    StartLine(name, baud, Clock::now());
    // The cast to unsigned char keeps bytes from 0x80 up from comparing as negative, so a UTF-8
    // device name passes unchanged and only control characters become '?'.
    if (!fields.empty()) {
        std::fputc(' ', file_);
        // One event, one line, whatever a device name holds.
        for (const char c : fields)
            std::fputc(static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? '?' : c, file_);
    }
    std::fputc('\n', file_);
}

// May be called while tracing goes on: the next bytes simply start a new line. The stream's error
// flag stays set, so a write that failed earlier is reported even if this flush succeeds.
bool LineTrace::Finish() {
    const std::lock_guard lock(mutex_);
    EndLine();
    return std::fflush(file_) == 0 && !std::ferror(file_);
}

// The factory's decorator and each port it wraps share ownership of the trace, so the file stays
// open until the last of them is gone.
void TracePorts(PortFactory& ports, std::shared_ptr<LineTrace> trace) {
    ports.Decorate([trace = std::move(trace)](std::unique_ptr<PortLink> port) {
        return std::make_unique<TracedPort>(std::move(port), trace);
    });
}

}  // namespace vs
