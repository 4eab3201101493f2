// Counts the bytes the logger sends, for the transfer rate the progress bar shows. The run
// creates its ports through a factory; this one hands out serial ports that count what they
// receive.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "link/comm_port.h"

namespace vs::cli {

class MeteredPort : public CommPort {
public:
    explicit MeteredPort(std::shared_ptr<std::atomic<std::uint64_t>> received)
        : received_(std::move(received)) {}

    LinkStatus Read(std::uint32_t& count, std::uint8_t* buffer) override;

private:
    std::shared_ptr<std::atomic<std::uint64_t>> received_;
};

PortFactory MeteredPortFactory(std::shared_ptr<std::atomic<std::uint64_t>> received);

}  // namespace vs::cli
