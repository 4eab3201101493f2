// The logger emulator of this build, vaultscan-emulator, as a child process answering on its
// pseudo-terminal: what every suite that talks to a logger over a real device starts.
//
//   Emulator logger({"--dump", folder});
//   if (logger.Device().empty()) ... it is not built or did not start ...
//   ... open logger.Device() as the serial port ...
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace vs::test {

// Started with the object, stopped (SIGTERM, SIGKILL if it does not go) by its process id
// when the object goes. Its stdin and stderr are /dev/null, its stdout a pipe read here.
class Emulator {
public:
    // Waits up to 20 s for the first line, the pseudo-terminal's path.
    explicit Emulator(const std::vector<std::string>& arguments);
    ~Emulator();
    Emulator(const Emulator&) = delete;
    Emulator& operator=(const Emulator&) = delete;

    // The pseudo-terminal the logger answers on; empty when it did not start.
    const std::string& Device() const { return device_; }
    // Its process id; -1 when it did not start or has been stopped.
    pid_t Pid() const { return pid_; }

    // Its next line on stdout (--announce-blocks, signals it reports) without the newline;
    // empty when none came whole within `timeoutMs`.
    std::string NextLine(int timeoutMs = 5000);
    // Reads its further lines until one equals `line`; false when none came within
    // `timeoutMs`. `whileWaiting` runs between reads (a GUI test's event loop).
    bool WaitForLine(const std::string& line, int timeoutMs = 20000,
                     const std::function<void()>& whileWaiting = {});

    // Sends SIGTERM and waits up to `timeoutMs` for it to end; then SIGKILL. Its exit status,
    // or -1 when it had to be killed or was not running.
    int Stop(int timeoutMs = 5000);

private:
    // One line within the deadline; false when it did not come whole.
    bool ReadLine(std::chrono::steady_clock::time_point deadline, std::string& line,
                  const std::function<void()>& whileWaiting);

    pid_t pid_ = -1;
    int out_ = -1;
    std::string device_;
};

}  // namespace vs::test
