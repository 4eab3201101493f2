// How the protocol objects get their ports. A factory makes a new, closed port each time it
// is asked (the identification and every archive session open one of their own) and owns the
// directory that says which device each port number opens. Copies of a factory share that
// directory, so a number found through one copy opens the same device through every other;
// two factories made apart never see each other's numbers.
#pragma once

#include <functional>
#include <memory>

#include "link/port_directory.h"
#include "link/port_link.h"

namespace vs {

class PortFactory {
public:
    using Maker = std::function<std::unique_ptr<PortLink>()>;

    // Termios ports on the devices of a directory of its own.
    PortFactory();
    // Ports of another back end (a simulated line, a test's own mix); they need not look at
    // the directory, which the factory keeps all the same for the names a front end resolves.
    explicit PortFactory(Maker make);

    using Decorator = std::function<std::unique_ptr<PortLink>(std::unique_ptr<PortLink>)>;

    // A new port, closed.
    std::unique_ptr<PortLink> operator()() const { return make_(); }
    // From now on, every port this factory (and copies made from it later) makes is handed
    // to `decorate`, and what it returns is the port; the directory stays the same.
    void Decorate(Decorator decorate);
    PortDirectory& Directory() const { return *directory_; }

private:
    std::shared_ptr<PortDirectory> directory_;
    Maker make_;
};

}  // namespace vs
