// Whether what a command wrote to standard output got there. Output that is lost (a full disk,
// a closed pipe, a reader that went away) is an error like any file that cannot be written:
// the command says so and exits with kExitFile, also after --help. SIGPIPE is ignored, so a
// reader that goes away shows up here as EPIPE rather than ending the process unannounced.
#pragma once

namespace vs::cli {

// Flushes standard output. False, after saying why on stderr the first time, when anything
// written to it since the start could not be written.
bool StandardOutputWritten();

}  // namespace vs::cli
