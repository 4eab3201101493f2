// The emulator's end of a pseudo-terminal pair. The tool opens the slave as if it were the
// logger's USB serial adapter; the emulator reads and writes the master. The emulator keeps
// a handle of its own on the slave so that the pair survives the tool closing and reopening
// the port between sessions, and reads the tool's line settings through it.
//
// Two things a real serial port does that a pseudo-terminal does not, done here by watching
// the slave's opens and closes: bytes that arrive while the port is closed are lost, and a
// port taken exclusively (TIOCEXCL) is free again once its user has closed it. The second
// matters because the emulator's own handle keeps the terminal from ever being released,
// which would otherwise leave it exclusive, and closed to anyone but root, for good.
#pragma once

#include <cstdint>
#include <string>

namespace vs {

class PseudoTerminal {
public:
    PseudoTerminal() = default;
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    // Opens the pair, the master non-blocking and the slave raw at 1200 baud. On failure
    // `error` says which step failed and why.
    bool Open(std::string& error);

    const std::string& SlavePath() const { return slavePath_; }
    int MasterFd() const { return master_; }
    // Readable when the slave was opened or closed by someone; -1 when that cannot be watched.
    int WatchFd() const { return watch_; }

    // The PC's line speed as the tool last set it; 0 when it cannot be read or is not a rate
    // of the table.
    std::uint32_t PcBaud() const;
    // Whether the tool holds the port open. Assumed when opens cannot be watched.
    bool PcPortOpen() const { return watch_ < 0 || pcOpens_ > 0; }

    // Takes the pending open and close notices (call when WatchFd is readable). On the last
    // close: drops what waits for the closed port and lifts its exclusive use.
    void OnWatchReadable();

private:
    int master_ = -1;
    int slave_ = -1;
    int watch_ = -1;
    int pcOpens_ = 0;
    std::string slavePath_;
};

// Baud rate of a termios speed constant; 0 for one outside the table.
std::uint32_t BaudOfSpeed(unsigned speed);

}  // namespace vs
