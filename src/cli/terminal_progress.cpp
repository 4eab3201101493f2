#include "cli/terminal_progress.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>

namespace vs::cli {

namespace {

constexpr auto kRedrawPeriod = std::chrono::milliseconds(100);
constexpr auto kRateWindow = std::chrono::seconds(3);
constexpr int kBarWidth = 24;

std::size_t TerminalWidth(std::FILE* terminal) {
    winsize size{};
    if (::ioctl(::fileno(terminal), TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
        return size.ws_col;
    }
    return 80;
}

std::string RateText(double bytesPerSecond) {
    char text[32];
    if (bytesPerSecond >= 1000.0) {
        std::snprintf(text, sizeof text, "%.1f kB/s", bytesPerSecond / 1000.0);
    } else {
        std::snprintf(text, sizeof text, "%.0f B/s", bytesPerSecond);
    }
    return text;
}

std::string DurationText(double seconds) {
    const long total = static_cast<long>(seconds + 0.5);
    char text[32];
    std::snprintf(text, sizeof text, "%ld:%02ld left", total / 60, total % 60);
    return text;
}

}  // namespace

TerminalProgress::TerminalProgress(std::FILE* terminal,
                                   std::shared_ptr<std::atomic<std::uint64_t>> received)
    : terminal_(terminal), received_(std::move(received)), started_(Clock::now()) {
    drawer_ = std::thread([this] { DrawLoop(); });
}

TerminalProgress::~TerminalProgress() {
    Finish();
}

void TerminalProgress::SetRange(std::uint16_t lower, std::uint16_t upper) {
    std::lock_guard lock(mutex_);
    lower_ = lower;
    upper_ = upper;
}

void TerminalProgress::SetPos(std::int32_t position) {
    std::lock_guard lock(mutex_);
    position_ = position;
}

void TerminalProgress::SetStatusText(const std::string& text) {
    std::lock_guard lock(mutex_);
    status_ = text;
}

void TerminalProgress::SetDetailText(const std::string& text) {
    std::lock_guard lock(mutex_);
    detail_ = text;
}

void TerminalProgress::Message(const std::string& text) {
    std::lock_guard lock(mutex_);
    Clear();
    std::fprintf(terminal_, "%s\n", text.c_str());
    if (!finished_)
        Draw(Clock::now());
}

void TerminalProgress::Finish() {
    {
        std::lock_guard lock(mutex_);
        if (finished_)
            return;
        finished_ = true;
    }
    wake_.notify_all();
    if (drawer_.joinable())
        drawer_.join();
    std::lock_guard lock(mutex_);
    Clear();
}

void TerminalProgress::DrawLoop() {
    std::unique_lock lock(mutex_);
    while (!finished_) {
        Draw(Clock::now());
        wake_.wait_for(lock, kRedrawPeriod, [this] { return finished_; });
    }
}

std::string TerminalProgress::Line(Clock::time_point now) {
    const std::uint64_t bytes = received_ ? received_->load(std::memory_order_relaxed) : 0;
    rate_.push_back({now, bytes});
    while (rate_.size() > 2 && now - rate_.front().when > kRateWindow)
        rate_.pop_front();

    const int span = std::max(1, upper_ - lower_);
    const int done = std::clamp(position_ - lower_, 0, span);
    const int filled = done * kBarWidth / span;
    std::string line = "[" + std::string(filled, '#') + std::string(kBarWidth - filled, '-') + "]";
    char percent[16];
    std::snprintf(percent, sizeof percent, " %3d%%  ", done * 100 / span);
    line += percent;
    // The figures come before the texts, so that a narrow terminal cuts only the texts.
    const double window = std::chrono::duration<double>(now - rate_.front().when).count();
    if (window > 0.5) {
        line += RateText(static_cast<double>(bytes - rate_.front().bytes) / window) + "  ";
    }
    const double elapsed = std::chrono::duration<double>(now - started_).count();
    if (done > 0 && done < span && elapsed > 2.0) {
        line += DurationText(elapsed * (span - done) / done) + "  ";
    }
    line += status_;
    if (!detail_.empty())
        line += (status_.empty() ? "" : "  ") + detail_;
    return line;
}

void TerminalProgress::Draw(Clock::time_point now) {
    std::string line = Line(now);
    const std::size_t width = TerminalWidth(terminal_);
    if (line.size() >= width)
        line.resize(width - 1);
    std::fprintf(terminal_, "\r%s\033[K", line.c_str());
    std::fflush(terminal_);
    shown_ = true;
}

void TerminalProgress::Clear() {
    if (!shown_)
        return;
    std::fprintf(terminal_, "\r\033[K");
    std::fflush(terminal_);
    shown_ = false;
}

}  // namespace vs::cli
