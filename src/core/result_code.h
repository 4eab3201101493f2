// Result codes: the error model of the whole core. An operation returns 0 on success or the
// code of the step that failed; callers pass a callee's nonzero code upwards unchanged. The
// logger and the user interfaces only ever see these numbers; words come from
// ResultCodeMeaning at the edge (CLI, GUI).
#pragma once

#include <cstdint>
#include <string_view>

namespace vs {

using ResultCode = std::uint32_t;  // a 16-bit code carried in 32 bits

namespace rc {
inline constexpr ResultCode kOk = 0;
inline constexpr ResultCode kValueNotEchoed = 1;
inline constexpr ResultCode kPortFailed = 3;
inline constexpr ResultCode kNoIdentification = 4;
inline constexpr ResultCode kNoMemory = 5;
inline constexpr ResultCode kTimeout = 6;
inline constexpr ResultCode kHeaderChecksum = 7;
inline constexpr ResultCode kEchoedNotAcked = 8;
inline constexpr ResultCode kMalformed = 9;
inline constexpr ResultCode kWrongDevice = 10;
inline constexpr ResultCode kHeaderDeviceMismatch = 11;
inline constexpr ResultCode kSecondEndMarker = 12;
inline constexpr ResultCode kNotQuiet = 14;
inline constexpr ResultCode kBlockChecksum = 17;
inline constexpr ResultCode kUnknownCommand = 19;
inline constexpr ResultCode kLevelTooLow = 25;
inline constexpr ResultCode kTimesNotIncreasing = 26;
inline constexpr ResultCode kLayoutRefused = 28;
inline constexpr ResultCode kLayoutVersion = 29;
// Our own additions for images read from files.
inline constexpr ResultCode kImageTruncated = 30;
// 31 and 32 once refused a ring without an end marker or with one off the sample grid;
// such images are read now, and the numbers are not given again.
// And for a run as a whole.
inline constexpr ResultCode kStopped = 33;          // the user (or a signal) stopped the run
inline constexpr ResultCode kArchiveNotSaved = 34;  // an archive read could not be saved
// And for the archive library.
inline constexpr ResultCode kLibraryFailed = 35;  // the library could not be opened or updated
// And for a logger that sends one deployment for two archives of one run.
inline constexpr ResultCode kDuplicateDeployment = 36;
}  // namespace rc

// Where a code arose. A few codes stand for a fault of the line in one place and for one of a
// file's bytes in another; a caller that knows which gets the words for that one alone.
enum class CodeSource { kAny, kLogger, kFile };

// The meaning of a code in words, for messages ("the header checksum does not match").
// Unknown codes give "unknown error".
std::string_view ResultCodeMeaning(ResultCode code, CodeSource source = CodeSource::kAny);

}  // namespace vs
