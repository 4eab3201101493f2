// The port seen from outside: its node there or gone, and a lock another process holds on
// it, found without opening it.
#include "link/port_presence.h"

#include <fcntl.h>
#include <pty.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/other_process_lock.h"

namespace vs {
namespace {

TEST(LockLine, OnlyALockHeldOnThisFileByAnotherProcessCounts) {
    const struct {
        const char* line;
        bool holds;
    } cases[] = {
        {"6: FLOCK  ADVISORY  WRITE 14758 00:1b:23 0 EOF", true},
        {"6: FLOCK  ADVISORY  WRITE 99 00:1b:23 0 EOF", false},        // this process
        {"6: -> FLOCK  ADVISORY  WRITE 14758 00:1b:23 0 EOF", false},  // waiting
        {"7: POSIX  ADVISORY  WRITE 14758 00:1b:24 0 EOF", false},     // another inode
        {"7: POSIX  ADVISORY  WRITE 14758 01:1b:23 0 EOF", false},     // another device
        {"8: FLOCK  ADVISORY  WRITE 14758 00:1b 0 EOF", false},        // no inode
        {"8: FLOCK  ADVISORY  WRITE x 00:1b:23 0 EOF", false},
        {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LockLineHolds(c.line, 0, 0x1b, 23, 99), c.holds) << c.line;
    }
}

TEST(PortPresence, APortIsPresentHeldOrGone) {
    int controller = -1;
    int terminal = -1;
    char name[256] = {};
    ASSERT_EQ(::openpty(&controller, &terminal, name, nullptr, nullptr), 0);
    // The node is reached through a link of the test's own, which nothing else brings back
    // once it is removed.
    const std::string link =
        ::testing::TempDir() + "vaultscan_presence_" + std::to_string(::getpid());
    ::unlink(link.c_str());
    ASSERT_EQ(::symlink(name, link.c_str()), 0);
    EXPECT_EQ(LookAtPort(link), PortPresence::kPresent);

    // This process's own lock is no other program's.
    const int own = ::open(link.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(own, 0);
    ASSERT_EQ(::flock(own, LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(LookAtPort(link), PortPresence::kPresent);
    ::close(own);

    {
        const test::OtherProcessLock other(name);
        ASSERT_TRUE(other.Holds());
        EXPECT_EQ(LookAtPort(link), PortPresence::kHeld);
    }
    EXPECT_EQ(LookAtPort(link), PortPresence::kPresent);

    ::unlink(link.c_str());
    EXPECT_EQ(LookAtPort(link), PortPresence::kGone);
    EXPECT_EQ(LookAtPort(""), PortPresence::kGone);
    ::close(terminal);
    ::close(controller);
}

}  // namespace
}  // namespace vs
