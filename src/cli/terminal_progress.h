// The progress of a retrieval on a terminal: one line on stderr with a bar, the percentage,
// the run's status and detail texts, the transfer rate and the time left. The run reports
// from its own thread; a drawing thread of this object redraws the line at most ten times a
// second, also while the run waits for the logger, so the figures stay current.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "workflow/retrieval_progress.h"

namespace vs::cli {

class TerminalProgress : public RetrievalProgress {
public:
    // `received` counts the bytes from the logger (MeteredPort).
    TerminalProgress(std::FILE* terminal, std::shared_ptr<std::atomic<std::uint64_t>> received);
    ~TerminalProgress() override;

    void SetRange(std::uint16_t lower, std::uint16_t upper) override;
    void SetPos(std::int32_t position) override;
    void SetStatusText(const std::string& text) override;
    void SetDetailText(const std::string& text) override;

    // Prints a message line above the bar.
    void Message(const std::string& text);
    // Stops drawing and clears the line.
    void Finish();

private:
    using Clock = std::chrono::steady_clock;
    struct RateSample {
        Clock::time_point when;
        std::uint64_t bytes;
    };

    void DrawLoop();
    std::string Line(Clock::time_point now);
    void Draw(Clock::time_point now);
    void Clear();

    std::FILE* terminal_;
    std::shared_ptr<std::atomic<std::uint64_t>> received_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool finished_ = false;
    bool shown_ = false;  // the bar's line is on the terminal
    std::uint16_t lower_ = 0;
    std::uint16_t upper_ = 800;
    std::int32_t position_ = 0;
    std::string status_;
    std::string detail_;
    Clock::time_point started_;
    std::deque<RateSample> rate_;  // the last few seconds of the byte count
    std::thread drawer_;
};

}  // namespace vs::cli
