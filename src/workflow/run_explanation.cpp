#include "workflow/run_explanation.h"

namespace vs {

std::string ExplainRunResult(ResultCode result, const PortOpenError& open) {
    if (result != rc::kPortFailed) {
        return std::string(ResultCodeMeaning(result, CodeSource::kLogger));
    }
    // Either the device did not open, and the port kept why, or it opened and the driver
    // refused a line speed.
    if (open.failure != OpenFailure::kNone) {
        return DescribeOpenError(open);
    }
    return "the port opened, but its line speed cannot be set";
}

std::string NotReadReason(ResultCode runResult, const PortOpenError& open) {
    if (runResult == rc::kOk)
        return "Not read.";
    if (runResult == rc::kStopped)
        return "Not read: the run was cancelled before this archive.";
    return "Not read: the run stopped at error #" + std::to_string(runResult) + " (" +
           ExplainRunResult(runResult, open) + ") before this archive.";
}

}  // namespace vs
