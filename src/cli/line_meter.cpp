/*
 * Adds the size of each successful serial read to a counter shared by the ports one factory makes,
 * so the total outlives any single port.
 */
#include "cli/line_meter.h"

namespace vs::cli {

LinkStatus MeteredPort::Read(std::uint32_t& count, std::uint8_t* buffer) {
    const LinkStatus status = CommPort::Read(count, buffer);
    if (status == kLinkOk)
        received_->fetch_add(count, std::memory_order_relaxed);
    return status;
}

PortFactory MeteredPortFactory(std::shared_ptr<std::atomic<std::uint64_t>> received) {
    return [received]() -> std::unique_ptr<CommPort> {
        return std::make_unique<MeteredPort>(received);
    };
}

}  // namespace vs::cli
