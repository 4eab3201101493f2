/*
 * Forwards port operations to a wrapped port and adds the size of each successful read to a shared
 * counter. The wrapper also keeps the open state of its own base class, which has to agree with
 * the wrapped port, so opening, closing and changing settings update both. The factory function at
 * the end applies this to every port another factory makes.
 */
#include "link/metered_port.h"

namespace vs {

MeteredPort::MeteredPort(std::unique_ptr<PortLink> inner, Counter received)
    : inner_(std::move(inner)), received_(std::move(received)) {}

LinkStatus MeteredPort::Open(std::uint16_t portNumber, std::uint32_t receiveSize,
                             std::uint32_t transmitSize) {
    if (IsOpen()) {
        Close();
    }
    // The base is opened only after the wrapped port succeeds. Any failure is returned as
    // kLinkFailed; the reason stays with the wrapped port.
    if (inner_->Open(portNumber, receiveSize, transmitSize) != kLinkOk) {
        return kLinkFailed;
    }
    return SerialLink::Open(portNumber, receiveSize, transmitSize);
}

LinkStatus MeteredPort::Close() {
    inner_->Close();
    return SerialLink::Close();
}

LinkStatus MeteredPort::Follow(LinkStatus status) {
    // Runs after the settings call, whose result is its argument, so it sees whether that call
    // closed the wrapped port. The status passes through unchanged.
    if (IsOpen() && !inner_->IsOpen()) {
        SerialLink::Close();
    }
    return status;
}

LinkStatus MeteredPort::Configure(const char* settings, std::uint32_t unused) {
    return Follow(inner_->Configure(settings, unused));
}

LinkStatus MeteredPort::SetSpeed(std::uint32_t baud, int dataBits, int parity, int stopBits) {
    return Follow(inner_->SetSpeed(baud, dataBits, parity, stopBits));
}

std::uint32_t MeteredPort::Speed() const {
    return inner_->Speed();
}

std::int32_t MeteredPort::SetTimeout(std::int32_t ms) {
    // Both levels are given the timeout, and the wrapped port's answer is the one returned.
    SerialLink::SetTimeout(ms);
    return inner_->SetTimeout(ms);
}

int MeteredPort::Purge() {
    return inner_->Purge();
}

std::uint32_t MeteredPort::Delay(std::uint32_t ms) {
    return inner_->Delay(ms);
}

std::uint32_t MeteredPort::Ticks() {
    return inner_->Ticks();
}

LinkStatus MeteredPort::Read(std::uint32_t& count, std::uint8_t* buffer) {
    const LinkStatus status = inner_->Read(count, buffer);
    if (status == kLinkOk) {
        // `count` now holds what the read delivered. Relaxed order is enough because the total is
        // a plain tally and no other data is published through it. The counter pointer must not be
        // null.
        received_->fetch_add(count, std::memory_order_relaxed);
    }
    return status;
}

std::uint32_t MeteredPort::BytesAvailable() {
    return inner_->BytesAvailable();
}

LinkStatus MeteredPort::Write(std::uint32_t count, const std::uint8_t* buffer) {
    return inner_->Write(count, buffer);
}

void MeteredPort::SendBreak(std::uint32_t ms) {
    inner_->SendBreak(ms);
}

int MeteredPort::ClearBreak() {
    return inner_->ClearBreak();
}

void MeteredPort::ExpectBytes(std::uint32_t count) {
    inner_->ExpectBytes(count);
}

PortFactory MeteredPortFactory(MeteredPort::Counter received, PortFactory inner) {
    // The default is chosen once, when the factory is built, not for each port.
    if (!inner) {
        inner = DefaultPortFactory();
    }
    return [received = std::move(received), inner = std::move(inner)] {
        std::unique_ptr<PortLink> port = inner();
        // A null port is passed on as null instead of being wrapped. All ports share one counter,
        // so reads of 100 bytes on one and 50 on the next leave it 150 higher.
        return port ? std::make_unique<MeteredPort>(std::move(port), received) : nullptr;
    };
}

}  // namespace vs
