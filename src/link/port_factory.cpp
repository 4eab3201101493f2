/*
 * Keeps the current maker and the directory that the default maker's ports look up.
 */
#include "link/port_factory.h"

#include "link/comm_port.h"

namespace vs {

PortFactory::PortFactory() : directory_(std::make_shared<PortDirectory>()) {
    make_ = [directory = std::shared_ptr<const PortDirectory>(directory_)] {
        return std::make_unique<CommPort>(directory);
    };
}

PortFactory::PortFactory(Maker make)
    : directory_(std::make_shared<PortDirectory>()), make_(std::move(make)) {}

void PortFactory::Decorate(Decorator decorate) {
    // Wrappers nest: the decorator added last receives the port the earlier ones already returned.
    make_ = [inner = std::move(make_), decorate = std::move(decorate)] {
        return decorate(inner());
    };
}

}  // namespace vs
