/*
 * Pins the message texts for file errors, given directly or mapped from errno, with the path
 * included.
 */
#include "archive/file_error.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace vs {
namespace {

TEST(FileErrorText, NamesThePath) {
    EXPECT_EQ(FileErrorText(FileError::kAccessDenied, "/m/a.dtf"),
              "Access to /m/a.dtf was denied.");
    EXPECT_EQ(FileErrorText(FileError::kDiskFull, "x"), "Disk full while accessing x.");
    EXPECT_EQ(FileErrorText(FileErrorFromErrno(ENOENT), "y"), "y was not found.");
    // EXDEV has no message of its own, so the general one appears.
    EXPECT_EQ(FileErrorText(FileErrorFromErrno(EXDEV), "z"),
              "An unknown error occurred while accessing z.");
}

}  // namespace
}  // namespace vs
