// The progress of a retrieval on a terminal: one line on stderr with a bar, the percentage,
// the run's status and detail texts, the transfer rate and the time left the run estimates.
// The run reports from its own thread; a drawing thread of this object redraws the line at
// most ten times a second, also while the run waits for the logger, so that the time left
// counts down between reports.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

#include "workflow/retrieval_progress.h"

namespace vs::cli {

class TerminalProgress : public RetrievalProgress {
public:
    explicit TerminalProgress(std::FILE* terminal);
    ~TerminalProgress() override;

    void SetRange(std::uint16_t lower, std::uint16_t upper) override;
    void SetPos(std::int32_t position) override;
    void SetStatusText(const std::string& text) override;
    void SetDetailText(const std::string& text) override;
    void SetTransfer(const TransferEstimate& transfer) override;

    // Prints a message line above the bar.
    void Message(const std::string& text);
    // Stops drawing and clears the line.
    void Finish();

private:
    using Clock = std::chrono::steady_clock;

    void DrawLoop();
    std::string Line(Clock::time_point now);
    void Draw(Clock::time_point now);
    void Clear();

    std::FILE* terminal_;
    bool escapes_;  // the terminal knows the code that clears to the end of a line
    std::mutex mutex_;
    std::condition_variable wake_;
    bool finished_ = false;
    bool shown_ = false;  // the bar's line is on the terminal
    std::uint16_t lower_ = 0;
    std::uint16_t upper_ = 800;
    std::int32_t position_ = 0;
    std::string status_;
    std::string detail_;
    TransferEstimate transfer_;
    Clock::time_point transferAt_;  // when the run reported it
    std::thread drawer_;
};

}  // namespace vs::cli
