// A port that counts the bytes the logger sends, for the transfer rate and the time left that
// progress displays show. It wraps any other port and passes every operation through; the
// count is shared, so that it spans the many ports one retrieval opens one after another.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "link/port_link.h"

namespace vs {

class MeteredPort : public PortLink {
public:
    using Counter = std::shared_ptr<std::atomic<std::uint64_t>>;
    MeteredPort(std::unique_ptr<PortLink> inner, Counter received);

    LinkStatus Open(std::uint16_t port, std::uint32_t receiveSize,
                    std::uint32_t transmitSize) override;
    LinkStatus Close() override;
    LinkStatus Configure(const char* settings, std::uint32_t unused) override;
    std::int32_t SetTimeout(std::int32_t ms) override;
    int Purge() override;
    std::uint32_t Delay(std::uint32_t ms) override;
    std::uint32_t Ticks() override;
    LinkStatus Read(std::uint32_t& count, std::uint8_t* buffer) override;
    std::uint32_t BytesAvailable() override;
    LinkStatus Write(std::uint32_t count, const std::uint8_t* buffer) override;
    void SendBreak(std::uint32_t ms) override;
    int ClearBreak() override;
    void ExpectBytes(std::uint32_t count) override;
    LinkStatus SetSpeed(std::uint32_t baud, int dataBits, int parity, int stopBits) override;
    std::uint32_t Speed() const override;

private:
    // The wrapped port closes itself when its driver refuses settings; this one follows.
    LinkStatus Follow(LinkStatus status);

    std::unique_ptr<PortLink> inner_;
    Counter received_;
};

// Ports of `inner` (the termios port when empty), each wrapped to count into `received`.
PortFactory MeteredPortFactory(MeteredPort::Counter received, PortFactory inner = {});

}  // namespace vs
