// A program run as a child of the benchmark driver, measured the way the shell's `time`
// does: wall time from before the fork to the reaped exit, and the child's own processor
// time and peak resident size from wait4.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace vs::bench {

struct ChildUsage {
    double wallSeconds = 0;
    double userSeconds = 0;
    double systemSeconds = 0;
    long maxRssKb = 0;
    int exitCode = -1;  // -1 when the child did not exit normally
    int signal = 0;     // the signal that ended it, if one did

    double CpuSeconds() const { return userSeconds + systemSeconds; }
    bool Succeeded() const { return exitCode == 0; }
};

class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts `argv` with stdin from /dev/null and stderr to `stderrPath`. Stdout goes to
    // `stdoutPath`, or to a pipe that ReadLine reads when it is empty. False when the
    // program could not be started (the reason is in `error`).
    bool Start(const std::vector<std::string>& argv, const std::string& stdoutPath,
               const std::string& stderrPath, std::string& error);

    // The next line the child writes to its piped stdout, without the line break; nothing
    // when the child closes it or `timeout` passes first.
    std::optional<std::string> ReadLine(std::chrono::milliseconds timeout);

    void Signal(int signal) const;
    // Reaps the child (blocking) and reports what it used.
    ChildUsage Wait();
    bool Running() const { return pid_ > 0; }

private:
    pid_t pid_ = -1;
    int stdoutPipe_ = -1;
    std::string pending_;  // piped output read past the last line returned
    std::chrono::steady_clock::time_point started_;
};

// Runs `program` with `arguments` to its end and reads the Markdown section it prints; its
// output and errors are kept in `workDir` as NAME.md and NAME.err. False with `error` set
// when it is missing, fails or prints nothing.
bool RunSectionProgram(const std::string& program, const std::vector<std::string>& arguments,
                       const std::string& workDir, std::string& section, std::string& error);

}  // namespace vs::bench
