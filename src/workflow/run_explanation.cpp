#include "workflow/run_explanation.h"

#include "link/open_error.h"

namespace vs {

std::string ExplainRunResult(ResultCode result, std::uint16_t port) {
    if (result != rc::kPortFailed) {
        return std::string(ResultCodeMeaning(result, CodeSource::kLogger));
    }
    // Either the device did not open, and the link kept why, or it opened and the driver
    // refused a line speed.
    const PortOpenError open = LastOpenError(port);
    if (open.failure != OpenFailure::kNone) {
        return DescribeOpenError(open);
    }
    return "the port opened, but its line speed cannot be set";
}

}  // namespace vs
