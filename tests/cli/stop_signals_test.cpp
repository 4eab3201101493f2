// The signals that end a command early, in a child process that receives them: a write in
// progress leaves no temporary file behind, and SIGQUIT is taken as SIGINT is.
#include "cli/stop_signals.h"

#include <signal.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "archive/atomic_file.h"
#include "support/scratch_folder.h"

namespace vs::cli {
namespace {

int StatusOf(pid_t child) {
    int raw = 0;
    while (::waitpid(child, &raw, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
}

class SignalsDuringAWrite : public test::ScratchFolder,
                            public ::testing::WithParamInterface<int> {};

// The signal comes the moment the temporary file appears, while a large file is written
// into it; the target is never reached.
TEST_P(SignalsDuringAWrite, TheTemporaryFileIsRemovedAndTheProcessEnds) {
    const int signal = GetParam();
    const int watch = ::inotify_init1(IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, folder_.c_str(), IN_CREATE), 0);
    const std::string target = Path("export.csv");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const TemporaryCleanupSignals signals;
        const std::vector<std::uint8_t> bytes(std::size_t{64} << 20, 'x');
        WriteFileAtomically(target, bytes.data(), bytes.size(), Overwrite::kReplace,
                            Durability::kUnsynced);
        ::_exit(0);
    }
    alignas(inotify_event) char event[4096];
    ASSERT_GT(::read(watch, event, sizeof event), 0);
    ::close(watch);
    ::kill(child, signal);
    EXPECT_EQ(StatusOf(child), 128 + signal);
    EXPECT_TRUE(Names().empty()) << *Names().begin();
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalsDuringAWrite,
                         ::testing::Values(SIGINT, SIGQUIT, SIGTERM, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(SignalName(info.param) + 3);
                         });

// Ctrl-\\ asks a run to stop as Ctrl-C does; pressed again it quits at once, as Ctrl-C does.
TEST(StopSignals, SigquitIsTakenAsSigint) {
    for (const int signal : {SIGINT, SIGQUIT}) {
        SCOPED_TRACE(SignalName(signal));
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const StopSignals signals;
            ::raise(signal);
            if (!signals.Flag()->load() || signals.Signal() != signal)
                ::_exit(1);
            ::raise(signal);
            ::_exit(2);  // not reached: the second one quits at once
        }
        EXPECT_EQ(StatusOf(child), 128 + signal);
    }
}

}  // namespace
}  // namespace vs::cli
