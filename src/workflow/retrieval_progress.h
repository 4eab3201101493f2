// What a retrieval run tells the person waiting for it: a bar from 0 to 800 (100 steps per
// archive) and two lines of text. The GUI's progress window and the command line's progress
// bar implement it; the run calls it from the thread it runs on.
#pragma once

#include <cstdint>
#include <string>

#include "workflow/transfer_estimate.h"

namespace vs {

class RetrievalProgress {
public:
    virtual ~RetrievalProgress() = default;
    virtual void SetRange(std::uint16_t lower, std::uint16_t upper) = 0;
    virtual void SetPos(std::int32_t position) = 0;
    virtual void SetStatusText(const std::string& text) = 0;
    virtual void SetDetailText(const std::string& text) = 0;
    // The archive bytes received so far in this run, the rate they come at and the time the
    // rest of the run takes (TransferEstimator), as the data arrives and after each archive.
    virtual void SetTransfer(const TransferEstimate& transfer) { (void)transfer; }
};

// For callers that show nothing.
class NoProgress : public RetrievalProgress {
public:
    void SetRange(std::uint16_t, std::uint16_t) override {}
    void SetPos(std::int32_t) override {}
    void SetStatusText(const std::string&) override {}
    void SetDetailText(const std::string&) override {}
};

}  // namespace vs
