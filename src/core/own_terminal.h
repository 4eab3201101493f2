// The terminals this process runs in: its controlling terminal (which /dev/tty also names)
// and any terminal on its standard input, output or error. Nothing meant for the logger may
// go there: the wake-up and the break would land in the user's session and leave it raw at
// another speed. What is meant for the user, such as an export, may; and those are the only
// devices an output may go to.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

namespace vs {

// Whether `device`, the st_rdev of a character device, is one of this process's terminals.
bool IsOwnTerminal(dev_t device);

// Whether `device` is that of /dev/null, which takes any output and keeps none.
bool IsNullDevice(dev_t device);

// Whether an output file the user named, found to be `node` and no regular file, may be
// written as it is: a FIFO, /dev/null, and the terminal or standard output of this process.
// Any other device is refused: the bytes of a CSV would overwrite the start of a disk, or
// reach a logger on a serial port as commands.
bool TakesOutputInPlace(const struct stat& node);

}  // namespace vs
