/*
 * Keeps one progress line up to date on a terminal while another thread does the work. The setters
 * only store values under the mutex; the drawing thread started by the constructor reads them and
 * redraws the line. Message and Finish write to the terminal themselves, under the same mutex, so
 * their output cannot mix with a redraw. Line, Draw and Clear take no lock and must be called with
 * it held.
 */
#include "cli/terminal_progress.h"

#include <algorithm>

#include "cli/terminal_text.h"

namespace vs::cli {

namespace {

constexpr auto kRedrawPeriod = std::chrono::milliseconds(100);
constexpr int kBarWidth = 24;

std::size_t TerminalWidth(std::FILE* terminal) {
    return TerminalColumns(::fileno(terminal));
}

// A kilobyte is 1000 bytes here: 1536 bytes a second reads "1.5 kB/s", and 850 reads "850 B/s".
std::string RateText(double bytesPerSecond) {
    char text[32];
    if (bytesPerSecond >= 1000.0) {
        std::snprintf(text, sizeof text, "%.1f kB/s", bytesPerSecond / 1000.0);
    } else {
        std::snprintf(text, sizeof text, "%.0f B/s", bytesPerSecond);
    }
    return text;
}

std::string DurationText(std::int64_t ms) {
    // Adding 500 rounds to the nearest second: 89600 ms becomes 90 s and reads "1:30 left".
    const long total = static_cast<long>((ms + 500) / 1000);
    char text[32];
    std::snprintf(text, sizeof text, "%ld:%02ld left", total / 60, total % 60);
    return text;
}

}  // namespace

TerminalProgress::TerminalProgress(std::FILE* terminal)
    : terminal_(terminal), escapes_(TerminalTakesEscapes(::fileno(terminal))) {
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

void TerminalProgress::SetTransfer(const TransferEstimate& transfer) {
    std::lock_guard lock(mutex_);
    transfer_ = transfer;
    transferAt_ = Clock::now();
}

// Clearing, printing and redrawing happen under one lock, so the message takes the bar's place and
// the bar reappears on the next line. After Finish only the message is printed.
void TerminalProgress::Message(const std::string& text) {
    std::lock_guard lock(mutex_);
    Clear();
    std::fprintf(terminal_, "%s\n", text.c_str());
    if (!finished_)
        Draw(Clock::now());
}

void TerminalProgress::Finish() {
    {
        // The lock is given up before the join, because the drawing thread needs it to wake and
        // see finished_; holding it would deadlock. A later call returns here, so the destructor
        // may follow an explicit Finish.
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
        // The wait releases the mutex, which is when the setters get in. The predicate lets Finish
        // end it early, without waiting out the period.
        wake_.wait_for(lock, kRedrawPeriod, [this] { return finished_; });
    }
}

std::string TerminalProgress::Line(Clock::time_point now) {
    // The span is at least 1, so the divisions below cannot be by zero, and the clamp keeps both
    // parts of the bar from a negative length. With the range 0 to 800 and position 200, 6 of the
    // 24 marks are filled and the percentage is 25.
    const int span = std::max(1, upper_ - lower_);
    const int done = std::clamp(position_ - lower_, 0, span);
    const int filled = done * kBarWidth / span;
    std::string line = "[" + std::string(filled, '#') + std::string(kBarWidth - filled, '-') + "]";
    char percent[16];
    std::snprintf(percent, sizeof percent, " %3d%%  ", done * 100 / span);
    line += percent;
    // The figures come before the texts, so that a narrow terminal cuts only the texts.
    if (transfer_.bytesPerSecond) {
        line += RateText(*transfer_.bytesPerSecond) + "  ";
    }
    // The estimate is as old as the last SetTransfer call, so the time since then is passed along;
    // this makes the time left fall between reports.
    const auto since = std::chrono::duration_cast<std::chrono::milliseconds>(now - transferAt_);
    if (const std::optional<std::int64_t> left = transfer_.LeftAfter(since.count())) {
        line += DurationText(*left) + "  ";
    }
    line += status_;
    if (!detail_.empty())
        line += (status_.empty() ? "" : "  ") + detail_;
    return line;
}

void TerminalProgress::Draw(Clock::time_point now) {
    std::string line = Line(now);
    const std::size_t width = TerminalWidth(terminal_);
    // The last column stays free, because filling it can move the cursor to the next line, and \r
    // would then no longer return to the bar.
    if (line.size() >= width)
        line.resize(width - 1);
    if (escapes_) {
        std::fprintf(terminal_, "\r%s\033[K", line.c_str());
    } else {
        // A terminal without escape codes has its old line overwritten with spaces.
        std::fprintf(terminal_, "\r%s", PadRight(line, width - 1).c_str());
    }
    std::fflush(terminal_);
    shown_ = true;
}

void TerminalProgress::Clear() {
    if (!shown_)
        return;
    if (escapes_) {
        std::fprintf(terminal_, "\r\033[K");
    } else {
        // The second \r brings the cursor back to the start, so the next text does not begin after
        // the spaces.
        std::fprintf(terminal_, "\r%s\r", std::string(TerminalWidth(terminal_) - 1, ' ').c_str());
    }
    std::fflush(terminal_);
    shown_ = false;
}

}  // namespace vs::cli
